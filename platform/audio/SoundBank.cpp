/*
 * Turns each recipe in a folder into a finished clip and keeps it in a map under its name.
 * LoadFolder reads, synthesises and adds one file at a time, so a RecipeError costs just that
 * file. Clips are shared pointers: replacing one in the map leaves a voice that still plays the
 * old one undisturbed.
 */
#include "platform/audio/SoundBank.h"

#include <algorithm>
#include <filesystem>

#include "platform/audio/SynthRecipe.h"
#include "platform/audio/Synthesizer.h"

namespace platform {

int SoundBank::LoadFolder(const std::string& folder, std::vector<std::string>& errors) {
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
    // Directory order is unspecified; sorting makes the order of loading and of error messages
    // repeatable.
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const fs::path& p : files) {
        try {
            SynthRecipe recipe = LoadSynthRecipe(p.string());
            // The file name is the clip's name, whatever the recipe calls itself.
            recipe.name = p.stem().string();
            Add(std::make_shared<const AudioClip>(Synthesize(recipe)));
            ++loaded;
        } catch (const RecipeError& e) {
            errors.push_back(e.what());
        }
    }
    return loaded;
}

std::shared_ptr<const AudioClip> SoundBank::Get(const std::string& name) const {
    const auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

void SoundBank::Add(std::shared_ptr<const AudioClip> clip) {
    // std::move is only a cast here; the name is read before the assignment empties the pointer.
    if (clip) clips_[clip->name] = std::move(clip);
}

std::vector<std::string> SoundBank::Names() const {
    std::vector<std::string> names;
    names.reserve(clips_.size());
    for (const auto& [name, clip] : clips_) names.push_back(name);
    return names;
}

}  // namespace platform
