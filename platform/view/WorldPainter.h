// Draws the world of an engine with a Renderer2D: every enabled SpriteRenderer and every
// running ParticleEmitter of active objects, through the main camera.
#pragma once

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

}  // namespace platform
