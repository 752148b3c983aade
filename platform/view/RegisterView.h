#pragma once

namespace platform {
class ComponentRegistry;
/// Registers SpriteRenderer, Animator and ParticleEmitter.
void RegisterViewComponents(ComponentRegistry& r);
}  // namespace platform
