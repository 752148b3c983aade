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
/// Rasterises, at their drawn sizes, the pictures that every template's sprites and particle
/// effects show, so that nothing stalls when a shot, an explosion or a crown first appears.
/// Returns the number of pictures prepared.
int WarmPictures(Engine& e, Renderer2D& r);

/// WarmPictures in slices: the window shows its first frame at once and prepares the pictures
/// a few milliseconds a frame after it.
class PictureWarmer {
  public:
    explicit PictureWarmer(Engine& e);
    /// Prepares pictures for about budgetMs; returns true once all are ready.
    bool Step(Renderer2D& r, double budgetMs);
    int Prepared() const { return prepared_; }

  private:
    Engine& engine_;
    std::vector<std::pair<std::string, std::pair<float, float>>> wanted_;
    std::size_t next_ = 0;
    int prepared_ = 0;
};

}  // namespace platform
