// Loaded pictures, animation sets and particle definitions, shared by every view component.
// Everything is read on first use from the engine's resource folder and kept for the run.
#pragma once

#include <map>
#include <string>

#include "platform/gfx/AnimationClip.h"
#include "platform/gfx/ParticleEffect.h"
#include "platform/gfx/ShapeLibrary.h"

namespace platform {

class Engine;

class ViewResources {
  public:
    explicit ViewResources(Engine& e) : engine_(e) {}
    static ViewResources& Get(Engine& e);
    /// The shape of that name (resources/Shapes/<name>.json), or null (warned once).
    const Shape* FindShape(const std::string& name);
    /// The animation set at a resource path, or null on a missing or bad file (reported once).
    const std::map<std::string, AnimationClip>* Animations(const std::string& path);
    /// The particle definition at a resource path, or null (reported once).
    const ParticleEffectDef* Particles(const std::string& path);
    ShapeLibrary& Shapes();

  private:
    Engine& engine_;
    bool shapesLoaded_ = false;
    ShapeLibrary shapes_;
    std::map<std::string, std::map<std::string, AnimationClip>> anims_;
    std::map<std::string, ParticleEffectDef> particles_;
    std::map<std::string, bool> failed_;
};

}  // namespace platform
