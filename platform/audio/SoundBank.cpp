/*
 * Turns recipe files into clips in two stages: QueueFolder parses them into queued_, then
 * SynthesizeNext or Get renders them into clips_. A finished call leaves a name in one of the two
 * maps at most, so Size and Names count it once. LoadFolder queues a folder, then renders until
 * the queue is empty.
 */
#include "platform/audio/SoundBank.h"

#include <algorithm>
#include <filesystem>

#include "platform/audio/SynthRecipe.h"
#include "platform/audio/Synthesizer.h"

namespace platform {

int SoundBank::LoadFolder(const std::string& folder, std::vector<std::string>& errors) {
    const int loaded = QueueFolder(folder, errors);
    while (SynthesizeNext()) {
    }
    return loaded;
}

int SoundBank::QueueFolder(const std::string& folder, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        errors.push_back(folder + ": no such folder of sound recipes");
        return 0;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    }
    // Directory order is unspecified; sorting keeps the order of error messages stable.
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const fs::path& p : files) {
        try {
            SynthRecipe recipe = LoadSynthRecipe(p.string());
            // The file name is the clip's name, whatever the recipe calls itself.
            recipe.name = p.stem().string();
            // Drops a clip already made under this name; otherwise Get would find it first and the
            // new recipe would go unheard.
            clips_.erase(recipe.name);
            std::string name = recipe.name;
            queued_.insert_or_assign(std::move(name), std::move(recipe));
            ++loaded;
        } catch (const RecipeError& e) {
            errors.push_back(e.what());
        }
    }
    return loaded;
}

bool SoundBank::SynthesizeNext(const std::string& first) {
    if (queued_.empty()) return false;
    auto it = first.empty() ? queued_.end() : queued_.find(first);
    if (it == queued_.end()) it = queued_.begin();
    clips_[it->first] = std::make_shared<const AudioClip>(Synthesize(it->second));
    // Erased last, because the line above still reads the key and the recipe through the iterator.
    queued_.erase(it);
    return true;
}

std::shared_ptr<const AudioClip> SoundBank::Get(const std::string& name) const {
    if (const auto it = clips_.find(name); it != clips_.end()) return it->second;
    const auto q = queued_.find(name);
    if (q == queued_.end()) return nullptr;
    auto clip = std::make_shared<const AudioClip>(Synthesize(q->second));
    queued_.erase(q);
    clips_[name] = clip;
    return clip;
}

void SoundBank::Add(std::shared_ptr<const AudioClip> clip) {
    if (!clip) return;
    queued_.erase(clip->name);
    // std::move only casts, so clip->name is still readable when the key is looked up.
    clips_[clip->name] = std::move(clip);
}

std::vector<std::string> SoundBank::Names() const {
    std::vector<std::string> names;
    names.reserve(Size());
    for (const auto& [name, clip] : clips_) names.push_back(name);
    for (const auto& [name, recipe] : queued_) names.push_back(name);
    // Two sorted runs were joined: made "Hit" followed by queued "Bang" must become "Bang", "Hit".
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform
