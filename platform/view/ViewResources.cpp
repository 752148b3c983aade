/*
 * Reads shapes, animation sets and particle definitions when first asked for and hands out
 * pointers into its own maps. A std::map doesn't move its entries when it grows, so those pointers
 * stay valid as more files load. Failed paths go into failed_, which animations and particles
 * share, so a bad file is read and logged once.
 */
#include "platform/view/ViewResources.h"

#include <map>
#include <memory>

#include "platform/core/DataError.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"

namespace platform {

ViewResources& ViewResources::Get(Engine& e) { return e.Service<ViewResources>(); }

ShapeLibrary& ViewResources::Shapes() {
    if (!shapesLoaded_) {
        // Set before loading, so the folder is read and its errors are logged a single time.
        shapesLoaded_ = true;
        shapes_.LoadFolder(engine_.Templates().ResourceDir() + "/Shapes");
        for (auto& err : shapes_.Errors()) LogError(err);
    }
    return shapes_;
}

const Shape* ViewResources::FindShape(const std::string& name) {
    if (name.empty()) return nullptr;
    const Shape* s = Shapes().Find(name);
    if (!s) LogWarningOnce("no picture \"" + name + "\" in resources/Shapes");
    return s;
}

const std::map<std::string, AnimationClip>* ViewResources::Animations(const std::string& path) {
    if (auto it = anims_.find(path); it != anims_.end()) return &it->second;
    if (failed_[path]) return nullptr;
    try {
        const Json& j = engine_.Templates().Load(path);
        // The right side runs first: if parsing throws, no empty entry is left in anims_ to be
        // found as a loaded set.
        return &(anims_[path] = ParseAnimationSet(j, engine_.Templates().FilePath(path)));
    } catch (const std::exception& e) {
        failed_[path] = true;
        LogError(e.what());
        return nullptr;
    }
}

const ParticleEffectDef* ViewResources::Particles(const std::string& path) {
    if (auto it = particles_.find(path); it != particles_.end()) return &it->second;
    if (failed_[path]) return nullptr;
    try {
        const Json& j = engine_.Templates().Load(path);
        return &(particles_[path] = ParseParticleEffect(j, engine_.Templates().FilePath(path)));
    } catch (const std::exception& e) {
        failed_[path] = true;
        LogError(e.what());
        return nullptr;
    }
}

}  // namespace platform
