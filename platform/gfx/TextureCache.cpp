/*
 * Keeps rasterised shapes as SDL textures, both upright bases and copies turned by a fixed step.
 * Get asks Base, which rasterises on a miss; GetTransformed does so when it has no turned copy
 * yet, and resamples the image stored there. Both kinds share entries_, told apart by the angle,
 * which is -1 for a base. A lookup that hits stamps the entry with frame_, which Trim advances to
 * find idle ones. bytes_ must follow every insertion and removal, since Trim decides by it.
 */
#include "platform/gfx/TextureCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/gfx/Rasterizer.h"

namespace platform {

int BucketSize(float pixels) {
    // Written as a negation so that NaN, which fails every comparison, also ends here and not in
    // the logarithm.
    if (!(pixels > 2.f)) return 2;
    if (pixels <= 16.f) return static_cast<int>(std::ceil(pixels));
    // 16 * 1.09^k, rounded up to even numbers.
    const float k = std::ceil(std::log(pixels / 16.f) / std::log(1.09f) - 1e-4f);
    // For 20 pixels k is 3, size is about 20.7 and the even result is 22. The small tolerances
    // stop rounding error from skipping a step; the max below makes sure they never give less than
    // was asked for, up to the 2048 cap.
    const float size = 16.f * std::pow(1.09f, k);
    const int even = static_cast<int>(std::ceil(size * 0.5f - 1e-3f)) * 2;
    return std::clamp(std::max(even, static_cast<int>(std::ceil(pixels))), 2, 2048);
}

SDL_Texture* CreateTexture(SDL_Renderer* renderer, const RasterImage& image) {
    if (!renderer || image.width <= 0 || image.height <= 0) return nullptr;
    SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                         image.width, image.height);
    if (!tex) return nullptr;
    SDL_UpdateTexture(tex, nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    return tex;
}

TextureCache::~TextureCache() { Clear(); }

TextureCache::Entry* TextureCache::Base(const Shape& shape, int w, int h) {
    const Key key{shape.hash, w, h, -1};
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    Entry e;
    e.image = RasterizeShape(shape, w, h);
    ++rasterised_;
    e.texture = CreateTexture(renderer_, e.image);
    // Nothing is stored on failure, so the next call rasterises the shape again.
    if (!e.texture) return nullptr;
    e.w = w;
    e.h = h;
    // Doubled because the image stays in memory beside its texture; a turned entry keeps no image
    // and counts once.
    e.bytes = e.image.rgba.size() * 2;
    e.lastUsed = frame_;
    bytes_ += e.bytes;
    return &entries_.emplace(key, std::move(e)).first->second;
}

SDL_Texture* TextureCache::Get(const Shape& shape, int w, int h) {
    Entry* e = Base(shape, w, h);
    return e ? e->texture : nullptr;
}

TextureCache::Sized TextureCache::FindTransformed(const Shape& shape, int drawW, int drawH, int angleStep) {
    // % keeps the sign in C++, hence the second round: -3 becomes 253 and 256 becomes 0. The
    // result can never be the -1 that marks a base.
    angleStep = ((angleStep % kAngleSteps) + kAngleSteps) % kAngleSteps;
    auto it = entries_.find(Key{shape.hash, drawW, drawH, angleStep});
    if (it == entries_.end()) return {};
    it->second.lastUsed = frame_;
    return {it->second.texture, it->second.w, it->second.h};
}

TextureCache::Sized TextureCache::GetTransformed(const Shape& shape, int baseW, int baseH, int drawW,
                                                 int drawH, int angleStep) {
    angleStep = ((angleStep % kAngleSteps) + kAngleSteps) % kAngleSteps;
    const Key key{shape.hash, drawW, drawH, angleStep};
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return {it->second.texture, it->second.w, it->second.h};
    }
    // A base is stamped here only when a turned copy is missing, so it can idle out while its
    // copies are still in use; it is then rasterised again on the next miss.
    Entry* base = Base(shape, baseW, baseH);
    if (!base) return {};
    const float degrees = 360.f * static_cast<float>(angleStep) / static_cast<float>(kAngleSteps);
    const RasterImage img =
        TransformImage(base->image, static_cast<float>(drawW), static_cast<float>(drawH), degrees);
    ++transformed_;
    Entry e;
    e.texture = CreateTexture(renderer_, img);
    if (!e.texture) return {};
    e.w = img.width;
    e.h = img.height;
    e.bytes = img.rgba.size();
    e.lastUsed = frame_;
    bytes_ += e.bytes;
    const Sized out{e.texture, e.w, e.h};
    entries_.emplace(key, std::move(e));
    return out;
}

void TextureCache::Trim(int idleFrames, size_t budgetBytes) {
    ++frame_;
    // Sweeping is cheap but not free with thousands of pre-turned entries.
    if (frame_ % 30 != 0 && bytes_ <= budgetBytes) return;
    const bool overBudget = bytes_ > budgetBytes;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const uint64_t idle = frame_ - it->second.lastUsed;
        const bool derived = it->first.angle >= 0;
        // Turned copies go after 600 idle frames even within the budget, bases only when over it.
        // overBudget is fixed before the loop, so one sweep frees every entry idle for longer than
        // idleFrames, not just enough to fit.
        if ((derived && idle > 600) || (overBudget && idle > static_cast<uint64_t>(idleFrames))) {
            SDL_DestroyTexture(it->second.texture);
            bytes_ -= it->second.bytes;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::Clear() {
    for (auto& [key, e] : entries_) SDL_DestroyTexture(e.texture);
    entries_.clear();
    bytes_ = 0;
}

}  // namespace platform
