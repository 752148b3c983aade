// A picture drawn in the world from a shape description (resources/Shapes/<name>.json).
// Switch it on and off with SetEnabled, recolour it with color (multiplied into the shape).
#pragma once

#include <string>

#include "platform/core/Renderer.h"

namespace platform {

class SpriteRenderer : public Renderer {
  public:
    /// Shape name, e.g. "planet_terra" for resources/Shapes/planet_terra.json; "" draws nothing.
    std::string sprite;
    /// World size of the picture at scale 1.
    Vec2 size{1, 1};
    bool flipX = false;
    bool flipY = false;
    static void Reflect(Fields<SpriteRenderer>& f);
    void Awake() override { bounds = size * 0.5f; }
    void LateUpdate() override { bounds = size * 0.5f; }

    // Kept by the painter: the world size it drew last and how many frames ago it changed.
    Vec2 drawnSize{};
    int framesSinceResize = 1 << 20;
};

}  // namespace platform
