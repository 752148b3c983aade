#pragma once
// The game's sound clips by name, synthesised from the recipes of a folder
// (resources/Sounds/<Name>.json gives the clip "<Name>").

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/SynthRecipe.h"

namespace platform {

class SoundBank {
  public:
    /// Synthesises every *.json recipe of `folder`, in name order. A bad recipe is
    /// skipped and its message (file and field) appended to `errors`; the other
    /// clips still load. A missing folder is one error. Returns the number loaded.
    int LoadFolder(const std::string& folder, std::vector<std::string>& errors);
    /// As LoadFolder, but only reads and checks the recipes (errors are reported now); the
    /// clips are synthesised later, by SynthesizeNext or when first asked for, so that a
    /// window can show its first frame before the sounds are made.
    int QueueFolder(const std::string& folder, std::vector<std::string>& errors);
    /// Synthesises one queued clip: `first` when it is queued, else the next by name.
    /// Returns false when nothing was left to make.
    bool SynthesizeNext(const std::string& first = "");
    /// Whether the clip of that name is made (false for a queued or an unknown name).
    bool Ready(const std::string& name) const { return clips_.count(name) > 0; }
    bool Pending() const { return !queued_.empty(); }
    /// Whether there is a clip of that name, made or queued.
    bool Has(const std::string& name) const { return Ready(name) || queued_.count(name) > 0; }

    /// The clip of that name, or null when there is none (playing null is silent). A queued
    /// clip is synthesised now.
    std::shared_ptr<const AudioClip> Get(const std::string& name) const;

    /// Adds or replaces a clip under its own name.
    void Add(std::shared_ptr<const AudioClip> clip);

    /// Every clip's name, made or queued.
    std::vector<std::string> Names() const;
    size_t Size() const { return clips_.size() + queued_.size(); }

  private:
    // Made on demand by Get, hence mutable: asking for a clip never changes what it sounds like.
    mutable std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
    mutable std::map<std::string, SynthRecipe> queued_;  // by clip name
};

}  // namespace platform
