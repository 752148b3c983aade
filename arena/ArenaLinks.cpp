#include "arena/ArenaLinks.h"

#include "platform/core/Engine.h"

namespace arena {

std::string SceneFile(const platform::Engine& e) {
    return e.SceneName().empty() ? std::string("scene") : "Scenes/" + e.SceneName() + ".json";
}

}  // namespace arena
