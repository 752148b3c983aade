#pragma once
// The game's sound clips by name, synthesised from the recipes of a folder
// (resources/Sounds/<Name>.json gives the clip "<Name>").

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace platform {

class SoundBank {
  public:
    /// Synthesises every *.json recipe of `folder`, in name order. A bad recipe is
    /// skipped and its message (file and field) appended to `errors`; the other
    /// clips still load. A missing folder is one error. Returns the number loaded.
    int LoadFolder(const std::string& folder, std::vector<std::string>& errors);

    /// The clip of that name, or null when there is none (playing null is silent).
    std::shared_ptr<const AudioClip> Get(const std::string& name) const;

    /// Adds or replaces a clip under its own name.
    void Add(std::shared_ptr<const AudioClip> clip);

    std::vector<std::string> Names() const;
    size_t Size() const { return clips_.size(); }

  private:
    std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
};

}  // namespace platform
