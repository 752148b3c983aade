/*
 * Turns a particle system's current state into one DrawParticle call per visible particle. Each
 * position goes from the effect's own frame into the world by scaling, then turning
 * counter-clockwise, then adding the origin.
 */
#include "platform/gfx/ParticleDraw.h"

#include <cmath>

namespace platform {

void DrawParticles(Renderer2D& renderer, const ParticleSystem& system, const Shape& shape, Float2 origin,
                   float rotationDeg, float scale, int sortingOrder) {
    const float a = rotationDeg * 3.14159265f / 180.f;
    const float c = std::cos(a), s = std::sin(a);
    const float size = system.Def().size * scale;
    for (const Particle& p : system.Particles()) {
        const Float2 local = p.position * scale;
        const Float2 world{origin.x + local.x * c - local.y * s, origin.y + local.x * s + local.y * c};
        const float k = size * system.ScaleOf(p);
        if (k <= 0.f) continue;
        // Streak-like shapes follow the flight direction; round ones spin.
        const float heading = std::atan2(p.velocity.y, p.velocity.x) * 180.f / 3.14159265f + rotationDeg;
        // A 0.4 by 0.2 box counts as a streak, since 0.4 exceeds 0.3; a square one uses its spin.
        const float turn = shape.box.x > shape.box.y * 1.5f ? heading : p.rotation + rotationDeg;
        renderer.DrawParticle(shape, world, turn, {k, k}, system.ColorOf(p), sortingOrder);
    }
}

}  // namespace platform
