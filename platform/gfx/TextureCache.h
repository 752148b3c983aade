#pragma once
// Rasterised shapes as SDL textures, created once per (shape hash, pixel
// size) and owned by the cache. Textures are valid until the cache is cleared
// or destroyed, or until an entry idles out in Trim().

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gfx/Rasterizer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

// Rounds a wanted pixel extent up to one of a ladder of sizes about 9% apart
// (at least 2, at most 2048), so that sprites growing in an animation reuse
// a handful of textures instead of one per frame.
int BucketSize(float pixels);

class TextureCache {
  public:
    explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of `shape` at exactly w x h pixels; rasterises on first use.
    // Returns null if SDL cannot create the texture.
    SDL_Texture* Get(const Shape& shape, int w, int h);

    // Angles are kept in this many steps per turn for pre-turned textures.
    static constexpr int kAngleSteps = 256;
    struct Sized {
        SDL_Texture* texture = nullptr;
        int w = 0;  // canvas size in pixels, drawn 1:1 centred on the sprite
        int h = 0;
    };
    // The shape drawn drawW x drawH pixels and turned angleStep / kAngleSteps
    // of a turn on screen, resampled from its baseW x baseH rasterisation.
    // Lets renderers without fast turned quads (the software renderer) draw
    // every sprite as an unscaled copy. Such textures idle out after 600 frames.
    Sized GetTransformed(const Shape& shape, int baseW, int baseH, int drawW, int drawH, int angleStep);
    // The pre-turned texture if it is made already (nothing is made here).
    Sized FindTransformed(const Shape& shape, int drawW, int drawH, int angleStep);

    // The base texture if it is made already (nothing is made here).
    SDL_Texture* Find(const Shape& shape, int w, int h);
    // With deferred misses (a window's frames, which must not wait) a picture that Get or
    // GetTransformed do not find is prefetched instead of rasterised in the frame, and they
    // return null until Collect has made it.
    void SetDeferMisses(bool on) { defer_ = on; }

    // Asks for the shape at w x h pixels (and, with drawW > 0, its turned copy as
    // GetTransformed makes it) ahead of its first draw: it is rasterised away from the frame
    // (on a worker thread; where there are none, by Collect) and becomes a texture in
    // Collect. A picture already made is only marked as used.
    // A picture a frame left out (now) goes before those only asked ahead.
    void Prefetch(const Shape& shape, int w, int h, int drawW = 0, int drawH = 0, int angleStep = 0,
                  bool now = false);
    // Makes textures of the prefetched pictures that are ready, for about budgetMs (at least
    // one); call once a frame. Returns true when none is waiting.
    bool Collect(double budgetMs);
    // Prefetched pictures not yet textures.
    int Waiting() const;
    // Whether prefetched pictures are rasterised on a thread of their own (not in Collect).
    static bool RasterisesAside();

    // Frees textures not used during the last `idleFrames` calls of Trim once
    // the cache holds more than `budgetBytes`. Call once per frame.
    void Trim(int idleFrames = 300, size_t budgetBytes = 192u << 20);
    void Clear();

    size_t Count() const { return entries_.size(); }
    size_t Bytes() const { return bytes_; }
    int Rasterised() const { return rasterised_; }    // total rasterisations so far
    int Transformed() const { return transformed_; }  // total pre-turned textures made so far
    int Deferred() const { return deferred_; }        // total draws left out for a missing picture

  private:
    struct Key {
        uint64_t hash;
        int w;
        int h;
        int angle;  // -1: the rasterised base texture
        bool operator==(const Key& o) const {
            return hash == o.hash && w == o.w && h == o.h && angle == o.angle;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return static_cast<size_t>(k.hash ^ (static_cast<uint64_t>(k.w) << 40) ^
                                       (static_cast<uint64_t>(k.h) << 20) ^
                                       (static_cast<uint64_t>(k.angle + 1) << 52));
        }
    };
    struct Entry {
        SDL_Texture* texture = nullptr;
        RasterImage image;  // kept for base textures, to derive turned ones
        int w = 0;
        int h = 0;
        size_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    Entry* Base(const Shape& shape, int w, int h);
    // Stores a rasterised base picture as a texture.
    Entry* AddBase(const Key& key, RasterImage image);
    Sized AddTransformed(const Key& key, const RasterImage& image);

    // Prefetching: jobs rasterised by the worker (or by Collect without threads).
    struct Job {
        Shape shape;
        Key base;
        Key turned;  // angle -1: no turned copy wanted
        RasterImage baseImage, turnedImage;
    };
    static void Rasterise(Job& job);
    void Work();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> todo_;                    // guarded by mutex_
    std::deque<Job> ready_;                   // guarded by mutex_
    std::unordered_set<Key, KeyHash> asked_;  // main thread: keys queued and not yet collected
    bool stop_ = false;                       // guarded by mutex_
    bool defer_ = false;
    std::thread worker_;

    SDL_Renderer* renderer_;
    std::unordered_map<Key, Entry, KeyHash> entries_;
    uint64_t frame_ = 0;
    size_t bytes_ = 0;
    int rasterised_ = 0;
    int transformed_ = 0;
    int deferred_ = 0;
};

// Creates a static RGBA texture from an image with alpha blending on.
SDL_Texture* CreateTexture(SDL_Renderer* renderer, const RasterImage& image);

}  // namespace platform
