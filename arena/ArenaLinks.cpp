/*
 * Names the running scene's data file and finds out whether a template can be built by building it
 * once. Broken does the trial and stores the outcome; Fault only reads it, so Broken has to be
 * asked first.
 */
#include "arena/ArenaLinks.h"

#include "platform/core/DataError.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"

namespace arena {

std::string SceneFile(const platform::Engine& e) {
    return e.SceneName().empty() ? std::string("scene") : "Scenes/" + e.SceneName() + ".json";
}

bool TemplateCheck::Broken(const std::string& path) {
    if (fine_.count(path)) return false;
    if (broken_.count(path)) return true;
    if (path.empty()) {
        broken_[path] = "no template named";
        return true;
    }
    // The holder goes inactive before anything is built under it, so the trial object never wakes.
    platform::Object* holder = e_.CreateObject("TemplateCheck");
    holder->SetActive(false);
    try {
        e_.Templates().InstantiateOrThrow(path, {}, 0, holder);
        fine_.insert(path);
    } catch (const platform::DataError& err) {
        broken_[path] = err.what();
    }
    e_.Destroy(holder);
    return broken_.count(path) > 0;
}

std::string TemplateCheck::Fault(const std::string& path) const {
    auto it = broken_.find(path);
    std::string why = it == broken_.end() ? std::string() : it->second;
    // An empty path has no name to quote, so its bare reason is returned.
    return path.empty() ? why : "template \"" + path + "\" cannot be made (" + why + ")";
}

}  // namespace arena
