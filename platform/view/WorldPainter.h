// Draws the world of an engine with a Renderer2D: every enabled SpriteRenderer and every
// running ParticleEmitter of active objects, through the main camera.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Engine;
class Renderer2D;

/// Copies the scene's main camera into the renderer and the letterboxed viewport back into
/// the camera component (so game code converts touches with the real window layout).
void SyncCamera(Engine& e, Renderer2D& r, float shakeX = 0, float shakeY = 0);
/// Queues the world's sprites and particles.
void PaintWorld(Engine& e, Renderer2D& r);
/// Rasterises, at their drawn sizes, the pictures that every template's and scene's sprites and
/// particle effects show, so that nothing stalls when a shot, an explosion, a crown or a scene's
/// sky first appears. Returns the number of pictures prepared.
int WarmPictures(Engine& e, Renderer2D& r);

/// WarmPictures away from the frame: the window shows its first frame at once and the pictures
/// are rasterised aside (Renderer2D::Prefetch) and made textures a few milliseconds a frame.
class PictureWarmer {
  public:
    explicit PictureWarmer(Engine& e);
    /// Asks for every picture at the first call; returns true once all are textures.
    bool Step(Renderer2D& r);
    /// Rasterises them all now; returns the number prepared.
    int PrepareAll(Renderer2D& r);
    int Prepared() const { return prepared_; }

  private:
    Engine& engine_;
    std::vector<std::pair<std::string, std::pair<float, float>>> wanted_;
    bool asked_ = false;
    int prepared_ = 0;
};

}  // namespace platform
