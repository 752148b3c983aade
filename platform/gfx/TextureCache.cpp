#include "platform/gfx/TextureCache.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/gfx/Rasterizer.h"

namespace platform {

// Up to 16 each whole pixel count is its own size; above that the ladder applies. For 20 pixels k
// is 2.59 rounded up to 3, size is about 20.7, and the even number above it is 22. The negated
// first test also sends NaN to 2.
int BucketSize(float pixels) {
    if (!(pixels > 2.f)) return 2;
    if (pixels <= 16.f) return static_cast<int>(std::ceil(pixels));
    // 16 * 1.09^k, rounded up to even numbers.
    const float k = std::ceil(std::log(pixels / 16.f) / std::log(1.09f) - 1e-4f);
    const float size = 16.f * std::pow(1.09f, k);
    const int even = static_cast<int>(std::ceil(size * 0.5f - 1e-3f)) * 2;
    // The small tolerances above keep rounding noise from skipping to the next size, but could
    // land just under the request; the max keeps the result from being smaller than asked, up to
    // the 2048 limit.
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

TextureCache::~TextureCache() {
    {
        // Setting stop_ under the mutex means the worker cannot miss it between testing its
        // condition and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // The worker finishes the picture in hand, then sees stop_ and leaves any queued jobs undone.
    // It must be gone before the members it uses are destroyed.
    if (worker_.joinable()) worker_.join();
    Clear();
}

TextureCache::Entry* TextureCache::Base(const Shape& shape, int w, int h) {
    const Key key{shape.hash, w, h, -1};
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    if (defer_) {
        Prefetch(shape, w, h, 0, 0, 0, true);
        ++deferred_;
        return nullptr;
    }
    RasterImage image = RasterizeShape(shape, w, h);
    ++rasterised_;
    return AddBase(key, std::move(image));
}

TextureCache::Entry* TextureCache::AddBase(const Key& key, RasterImage image) {
    Entry e;
    e.image = std::move(image);
    e.texture = CreateTexture(renderer_, e.image);
    if (!e.texture) return nullptr;
    e.w = key.w;
    e.h = key.h;
    // The pixels count twice, once for the image kept here and once for the texture: 20000 bytes
    // of RGBA add 40000 to bytes_.
    e.bytes = e.image.rgba.size() * 2;
    e.lastUsed = frame_;
    bytes_ += e.bytes;
    return &entries_.emplace(key, std::move(e)).first->second;
}

TextureCache::Sized TextureCache::AddTransformed(const Key& key, const RasterImage& img) {
    Entry e;
    e.texture = CreateTexture(renderer_, img);
    if (!e.texture) return {};
    // The canvas size comes from the image, because the key holds the size before turning.
    e.w = img.width;
    e.h = img.height;
    e.bytes = img.rgba.size();
    e.lastUsed = frame_;
    bytes_ += e.bytes;
    const Sized out{e.texture, e.w, e.h};
    entries_.emplace(key, std::move(e));
    return out;
}

SDL_Texture* TextureCache::Find(const Shape& shape, int w, int h) {
    auto it = entries_.find(Key{shape.hash, w, h, -1});
    if (it == entries_.end()) return nullptr;
    it->second.lastUsed = frame_;
    return it->second.texture;
}

SDL_Texture* TextureCache::Get(const Shape& shape, int w, int h) {
    Entry* e = Base(shape, w, h);
    return e ? e->texture : nullptr;
}

TextureCache::Sized TextureCache::FindTransformed(const Shape& shape, int drawW, int drawH, int angleStep) {
    // The remainder keeps its sign in C++, so the step is shifted and reduced again: -1 becomes
    // 255 and 256 becomes 0. Equal turns thus share one key.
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
    if (defer_) {
        Prefetch(shape, baseW, baseH, drawW, drawH, angleStep, true);
        ++deferred_;
        return {};
    }
    Entry* base = Base(shape, baseW, baseH);
    if (!base) return {};
    // Step 64 of 256 gives 90 degrees.
    const float degrees = 360.f * static_cast<float>(angleStep) / static_cast<float>(kAngleSteps);
    const RasterImage img =
        TransformImage(base->image, static_cast<float>(drawW), static_cast<float>(drawH), degrees);
    ++transformed_;
    return AddTransformed(key, img);
}

// Threads where the platform has them; a browser build without them rasterises in Collect.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThread = false;
#else
constexpr bool kWorkerThread = true;
#endif

void TextureCache::Rasterise(Job& job) {
    // Width 0 means Prefetch supplied no kept picture, so the shape has to be rasterised first.
    // Only the job is touched, which is why the worker can run this without the lock.
    if (job.baseImage.width == 0) job.baseImage = RasterizeShape(job.shape, job.base.w, job.base.h);
    if (job.turned.angle >= 0) {
        const float degrees = 360.f * static_cast<float>(job.turned.angle) / static_cast<float>(kAngleSteps);
        job.turnedImage = TransformImage(job.baseImage, static_cast<float>(job.turned.w),
                                         static_cast<float>(job.turned.h), degrees);
    }
}

void TextureCache::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !todo_.empty(); });
        if (stop_) return;
        Job job = std::move(todo_.front());
        todo_.pop_front();
        // The lock is released for the slow part, so the drawing thread can go on queueing and
        // collecting meanwhile.
        lock.unlock();
        Rasterise(job);
        lock.lock();
        ready_.push_back(std::move(job));
    }
}

void TextureCache::Prefetch(const Shape& shape, int w, int h, int drawW, int drawH, int angleStep, bool now) {
    Job job;
    job.base = Key{shape.hash, w, h, -1};
    job.turned = Key{shape.hash, drawW, drawH, -1};
    // The angle stays -1 unless both draw sizes are positive, which marks the job as base only.
    if (drawW > 0 && drawH > 0) job.turned.angle = ((angleStep % kAngleSteps) + kAngleSteps) % kAngleSteps;
    auto base = entries_.find(job.base);
    const bool haveBase = base != entries_.end();
    if (haveBase) base->second.lastUsed = frame_;
    bool haveTurned = job.turned.angle < 0;
    if (!haveTurned) {
        auto turned = entries_.find(job.turned);
        haveTurned = turned != entries_.end();
        if (haveTurned) turned->second.lastUsed = frame_;
    }
    if (haveBase && haveTurned) return;
    // Only the turned copy is missing: the worker resamples the kept picture.
    if (haveBase) job.baseImage = base->second.image;
    // This one key stands for the whole job in asked_: the base while it is missing, otherwise the
    // turned copy. Another angle asked while the base is still waiting adds no job; it gets one
    // when asked again after the base is in entries_.
    const Key wanted = haveBase ? job.turned : job.base;
    if (!asked_.insert(wanted).second) {
        // Asked before (ahead of its first draw) and now wanted on the screen: it goes before
        // the pictures that are only asked ahead, unless the worker has it already.
        if (!now) return;
        std::lock_guard<std::mutex> lock(mutex_);
        auto queued = std::find_if(todo_.begin(), todo_.end(), [&](const Job& j) {
            return (j.turned.angle >= 0 && j.turned == wanted) || j.base == wanted;
        });
        if (queued != todo_.end() && queued != todo_.begin()) {
            Job moved = std::move(*queued);
            todo_.erase(queued);
            todo_.push_front(std::move(moved));
        }
        return;
    }
    // The job carries its own Shape for the worker to read. It is copied only now, after repeated
    // requests have returned.
    job.shape = shape;
    std::lock_guard<std::mutex> lock(mutex_);
    if (now)
        todo_.push_front(std::move(job));
    else
        todo_.push_back(std::move(job));
    // The thread starts with the first job queued, so a cache that never prefetches has none. It
    // blocks on mutex_ until this function lets go.
    if constexpr (kWorkerThread)
        if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
    wake_.notify_one();
}

bool TextureCache::Collect(double budgetMs) {
    const auto start = std::chrono::steady_clock::now();
    for (bool first = true;; first = false) {
        // The clock is not checked on the first pass, so even a budget of 0 finishes one ready
        // picture and the queue keeps moving.
        if (!first &&
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() >=
                budgetMs)
            break;
        Job job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!kWorkerThread && ready_.empty() && !todo_.empty()) {
                ready_.push_back(std::move(todo_.front()));
                todo_.pop_front();
                Rasterise(ready_.back());
            }
            if (ready_.empty()) break;
            job = std::move(ready_.front());
            ready_.pop_front();
        }
        // Only one of the two keys was entered by Prefetch; erasing the other does nothing.
        asked_.erase(job.base);
        asked_.erase(job.turned);
        // A draw that came first made its own.
        if (entries_.find(job.base) == entries_.end()) {
            ++rasterised_;
            AddBase(job.base, std::move(job.baseImage));
        }
        if (job.turned.angle >= 0 && entries_.find(job.turned) == entries_.end() &&
            job.turnedImage.width > 0) {
            ++transformed_;
            AddTransformed(job.turned, job.turnedImage);
        }
    }
    return Waiting() == 0;
}

// A key stays in asked_ until Collect takes its job, so the picture the worker is busy with counts
// too.
int TextureCache::Waiting() const { return static_cast<int>(asked_.size()); }

bool TextureCache::RasterisesAside() { return kWorkerThread; }

void TextureCache::Trim(int idleFrames, size_t budgetBytes) {
    ++frame_;
    // Sweeping is cheap but not free with thousands of pre-turned entries.
    if (frame_ % 30 != 0 && bytes_ <= budgetBytes) return;
    // Decided once before the sweep: when over budget, every entry idle for longer than idleFrames
    // goes, even after bytes_ has dropped below the limit.
    const bool overBudget = bytes_ > budgetBytes;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const uint64_t idle = frame_ - it->second.lastUsed;
        const bool derived = it->first.angle >= 0;
        // Within budget only turned copies expire. One last used at frame 0 is still kept by the
        // sweep at 600 and goes at the next one, 630.
        if ((derived && idle > 600) || (overBudget && idle > static_cast<uint64_t>(idleFrames))) {
            SDL_DestroyTexture(it->second.texture);
            bytes_ -= it->second.bytes;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

// Queued and finished jobs are left alone, so pictures asked for earlier can still turn into
// textures at the next Collect.
void TextureCache::Clear() {
    for (auto& [key, e] : entries_) SDL_DestroyTexture(e.texture);
    entries_.clear();
    bytes_ = 0;
}

}  // namespace platform
