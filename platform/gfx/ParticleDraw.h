#pragma once
// Draws a particle system's live particles as world sprites.

#include "platform/gfx/ParticleEffect.h"
#include "platform/gfx/Renderer2D.h"

namespace platform {

// Places the effect's frame at `origin`, turned by rotationDeg and scaled
// uniformly by `scale` (the effect object's transform); each particle is
// `shape` at def.size * ScaleOf * scale world units, tinted by ColorOf.
void DrawParticles(Renderer2D& renderer, const ParticleSystem& system, const Shape& shape, Float2 origin,
                   float rotationDeg, float scale, int sortingOrder);

}  // namespace platform
