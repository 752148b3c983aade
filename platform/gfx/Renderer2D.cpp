/*
 * Draws shapes and text through SDL by collecting a frame's items in a queue and drawing them
 * sorted. BeginFrame empties the queue, the draw calls turn sprites and text into textured quads
 * or plain copies in output pixels, and EndFrame sorts, draws and trims the caches; Present then
 * shows the result. Items carry a space: -1 for world items that fill a widened view, 0 for the
 * arena, 1 for screen items on top. The software renderer gets ready-turned pictures to copy,
 * while other renderers draw turned quads. Leading items that repeat from frame to frame are kept
 * in one background picture.
 */
#include "platform/gfx/Renderer2D.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/core/Math.h"
#include "platform/core/ResourceDir.h"
#include "platform/gfx/TextCache.h"
#include "platform/gfx/TextureCache.h"

namespace platform {

namespace {

// Maps 0..1 to a byte, rounding to nearest: 0.5 gives 127.5 and so 128. Values outside the range
// are clamped first, since the cast alone would wrap them.
uint8_t Channel(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// Callers may pass a null `error` when they don't want the message.
void SetCreateError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

// Corners of a w x h rectangle whose anchor sits at `offset` from its
// top-left corner, turned and placed at `origin` (y up).
void PlaceCorners(Float2 origin, float rotationDeg, Float2 scale, float left, float top, float w, float h,
                  Float2 out[4]) {
    // Scaling comes before turning, so a stretched sprite keeps its right angles. The corners go
    // top-left, top-right, bottom-right, bottom-left, the order in which Queue hands out texture
    // coordinates.
    const float a = rotationDeg * kPi / 180.f;
    const float c = std::cos(a), s = std::sin(a);
    const Float2 local[4] = {{left, top}, {left + w, top}, {left + w, top - h}, {left, top - h}};
    for (int i = 0; i < 4; ++i) {
        const float x = local[i].x * scale.x, y = local[i].y * scale.y;
        out[i] = {origin.x + x * c - y * s, origin.y + x * s + y * c};
    }
}

// The pre-turned picture for a turn of `degrees`, in as many steps per turn as the
// sprite's size needs: a step moves its rim by at most about half a pixel, so small sprites
// (sparks, particles at the end of their life) share a few turned pictures instead of
// making a new one for nearly every frame.
int AngleStep(float degrees, float pw, float ph) {
    // The rim travels 2 * pi * rim pixels in a full turn, so steps of half a pixel need 4 * pi *
    // rim of them. A 10 pixel sprite has a rim of 5, needs 62.8 and gets 64 steps, if kAngleSteps
    // allows that many.
    const float rim = 0.5f * std::max(pw, ph);
    int steps = 8;
    while (steps < TextureCache::kAngleSteps && static_cast<float>(steps) < 4.f * kPi * rim) steps *= 2;
    // The result is counted in units of the finest step, so sprites of different sizes share one
    // scale of angles. It isn't wrapped: -90 degrees gives a negative step and 360 gives
    // kAngleSteps, which is why Sprite tests for upright with a remainder.
    const int stride = TextureCache::kAngleSteps / steps;
    const int step = static_cast<int>(std::lround(degrees / 360.f * static_cast<float>(steps)));
    return step * stride;
}

// Offset from the anchor to the text's left edge: a 40 wide text gives 0, -20 or -40.
float AlignLeft(TextAlign align, float w) {
    return align == TextAlign::Left ? 0.f : align == TextAlign::Center ? -0.5f * w : -w;
}

}  // namespace

// Whether an OpenGL renderer runs on a rasteriser in software (no GPU, e.g. a virtual X
// server): SDL's own software renderer on the plain window framebuffer is faster there.
bool OnSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
    // glGetString needs a current context, so anything but a renderer whose name starts with
    // "opengl" (which takes in "opengles2") stops here.
    if (std::string(info.name).rfind("opengl", 0) != 0 || !SDL_GL_GetCurrentContext()) return false;
    using GetString = const unsigned char* (*)(unsigned);
    void* address = SDL_GL_GetProcAddress("glGetString");
    if (!address) return false;
    GetString getString = nullptr;
    // Copies the bits because C++ doesn't promise a cast from an object pointer to a function
    // pointer.
    std::memcpy(&getString, &address, sizeof getString);
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    if (!name) return false;
    const std::string n(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
        if (n.find(soft) != std::string::npos) return true;
    return false;
}

// Builds everything in the order it depends on. On each early return `r` goes out of scope, and
// the destructor undoes the steps that were reached, going by the owns flags and the null
// pointers.
std::unique_ptr<Renderer2D> Renderer2D::Create(const RendererOptions& options, std::string* error) {
    std::unique_ptr<Renderer2D> r(new Renderer2D());
    r->options_ = options;
    if (options.headless) {
        // The hints have to be set before the video subsystem starts, as that is when SDL picks
        // its video driver. Override priority puts them above environment variables of the same
        // name.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
        // Otherwise SDL may back the window surface with a GL texture and
        // push every frame through a software GL rasteriser.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SetCreateError(error, std::string("video init failed: ") + SDL_GetError());
        return nullptr;
    }
    // Set only after success, so a failed init isn't matched by a quit in the destructor.
    r->ownsVideo_ = true;
    if (TTF_Init() != 0) {
        SetCreateError(error, std::string("font init failed: ") + TTF_GetError());
        return nullptr;
    }
    r->ownsTtf_ = true;
    Uint32 flags = options.resizable ? SDL_WINDOW_RESIZABLE : 0;
    if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.headless) flags |= SDL_WINDOW_HIDDEN;
    r->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(1, options.width), std::max(1, options.height), flags);
    if (!r->window_) {
        SetCreateError(error, std::string("cannot create window: ") + SDL_GetError());
        return nullptr;
    }
    r->renderer_ = SDL_CreateRenderer(r->window_, -1, options.headless ? SDL_RENDERER_SOFTWARE : 0);
    if (r->renderer_ && !options.headless && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) &&
        OnSoftwareGl(r->renderer_)) {
        // Unless the player asked for a driver (SDL_RENDER_DRIVER), draw in software straight
        // to the window's framebuffer rather than through a software GL.
        SDL_DestroyRenderer(r->renderer_);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    // Second chance when no default renderer could be made. A headless run has already asked for
    // the software one, so it goes straight to the error.
    if (!r->renderer_ && !options.headless)
        r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!r->renderer_) {
        SetCreateError(error, std::string("cannot create renderer: ") + SDL_GetError());
        return nullptr;
    }
    // Fills follow this mode, so a clear colour with alpha below 1 lets the letterbox colour show
    // through in ClearOutput.
    SDL_SetRenderDrawBlendMode(r->renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    // Asks the renderer that was really made, since SDL may have settled on software by itself.
    // software_ decides which path Sprite and DrawScreenSprite take.
    if (SDL_GetRendererInfo(r->renderer_, &info) == 0)
        r->software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::string(info.name) == "software";
    SDL_DisableScreenSaver();
    r->textures_ = std::make_unique<TextureCache>(r->renderer_);
    const std::string regular =
        options.regularFont.empty() ? FindFont(FindResourceDir(), false) : options.regularFont;
    const std::string bold = options.boldFont.empty() ? FindFont(FindResourceDir(), true) : options.boldFont;
    // Both fonts are checked here, so a bad font path fails creation with a reason rather than
    // showing up later as absent text.
    for (const std::string& font : {regular, bold})
        if (std::string why = FontProblem(font); !why.empty()) {
            SetCreateError(error, "cannot load the font " + font + ": " + why);
            return nullptr;
        }
    r->texts_ = std::make_unique<TextCache>(r->renderer_, regular, bold);
    r->keepBackground_ = options.keepBackground;
    // Gives the viewport and camera aspect real values before the first BeginFrame, so that
    // measuring against the camera, as Prepare and Prefetch do, works right after creation.
    r->UpdateViewport();
    return r;
}

// Textures belong to the renderer, so the background and both caches go before it. The caches are
// reset by hand because members are otherwise destroyed after this body, when the renderer is
// already gone.
Renderer2D::~Renderer2D() {
    if (background_) SDL_DestroyTexture(background_);
    texts_.reset();
    textures_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsTtf_) TTF_Quit();
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Renderer2D::UpdateViewport() {
    SDL_GetRendererOutputSize(renderer_, &outW_, &outH_);
    arena_ = FitViewport(outW_, outH_, options_.arenaAspect);
    viewport_ = arena_;
    // This test also keeps the clamp's bounds in order, and the height check avoids dividing by
    // zero in a minimised window.
    if (widestAspect_ > options_.arenaAspect && outH_ > 0) {
        // Only sideways: a window taller than the arena keeps it letterboxed as before.
        const float window = static_cast<float>(outW_) / static_cast<float>(outH_);
        // With an arena aspect of 1.5 and a widest aspect of 2, a window of 1.8 is used as it is,
        // one of 2.4 is held to 2 and one of 1 stays at 1.5.
        viewport_ = FitViewport(outW_, outH_, std::clamp(window, options_.arenaAspect, widestAspect_));
    }
    // The camera must see the same shape as the view, or culling and WorldToScreen would disagree
    // with what is drawn.
    if (viewport_.h > 0.f) camera_.aspect = viewport_.w / viewport_.h;
}

// Starts a frame. The viewport comes first because the zoom test below and the draw calls that
// follow measure in its pixels.
void Renderer2D::BeginFrame(Rgba clear) {
    UpdateViewport();
    queue_.clear();
    building_ = {};
    clear_ = clear;  // the clear happens in EndFrame, unless the kept background covers it
    turnedThisFrame_ = 0;
    // While the camera zooms every picture changes size: draw them as resizing until it settles.
    const float ppu = camera_.PixelsPerUnit(viewport_);
    if (ppu != lastPixelsPerUnit_) {
        // The very first scale is not a zoom, hence the test for a previous value. Each change
        // restarts the count at 30; steady frames then count down, and Sprite goes back to exact
        // sizes on the 30th of them.
        if (lastPixelsPerUnit_ > 0.f) zoomFrames_ = 30;
        lastPixelsPerUnit_ = ppu;
    } else if (zoomFrames_ > 0) {
        --zoomFrames_;
    }
}

// Paints the whole target in the letterbox colour, then the view in the clear colour. It works on
// whatever target is set, so DrawBackground uses it both for the window and for the kept picture.
void Renderer2D::ClearOutput() {
    SDL_RenderSetClipRect(renderer_, nullptr);
    const Rgba& lb = options_.letterbox;
    SDL_SetRenderDrawColor(renderer_, Channel(lb.r), Channel(lb.g), Channel(lb.b), 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawColor(renderer_, Channel(clear_.r), Channel(clear_.g), Channel(clear_.b),
                           Channel(clear_.a));
    const SDL_FRect arena{viewport_.x, viewport_.y, viewport_.w, viewport_.h};
    SDL_RenderFillRectF(renderer_, &arena);
}

void Renderer2D::QueueCopy(int space, int order, SDL_Texture* texture, float x, float y, float w, float h,
                           Rgba tint) {
    const Float2 c[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    // The flag is set only if Queue really added an item; otherwise back() would be an earlier
    // item, or nothing at all in an empty queue.
    if (Queue(space, order, texture, c, tint)) queue_.back().copy = true;
}

// Adds one quad, with corners in output pixels starting at the top left and going clockwise for an
// unturned picture. Returns false if nothing was added. A null texture is allowed and gives a
// plain coloured quad, as for the veil in EndFrame.
bool Renderer2D::Queue(int space, int order, SDL_Texture* texture, const Float2 corners[4], Rgba tint) {
    Item it{};
    // World items (space 0) keep to the arena; those below fillBelowOrder fill a widened view
    // (space -1, drawn first: their orders are the lowest).
    it.space = space == 0 && order < fillBelowOrder_ && arena_.w < viewport_.w ? -1 : space;
    it.order = order;
    it.texture = texture;
    const float uv[4][2] = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}};
    for (int i = 0; i < 4; ++i) it.v[i] = {corners[i].x, corners[i].y, uv[i][0], uv[i][1]};
    it.color[0] = Channel(tint.r);
    it.color[1] = Channel(tint.g);
    it.color[2] = Channel(tint.b);
    it.color[3] = Channel(tint.a);
    // Tested after rounding to a byte, so an alpha under about 0.002 is dropped as well.
    if (it.color[3] == 0) return false;
    queue_.push_back(it);
    return true;
}

void Renderer2D::QueueTurnedQuad(const Shape& shape, float pw, float ph, Float2 position, float rotationDeg,
                                 Float2 scale, int sortingOrder, Rgba tint) {
    // The picture is made at a bucketed size while the quad keeps the sprite's exact size, and the
    // renderer scales between the two. Without a picture yet, the sprite is left out of this
    // frame.
    if (SDL_Texture* tex = textures_->Get(shape, BucketSize(pw), BucketSize(ph)))
        QueueShapeQuad(tex, shape, position, rotationDeg, scale, sortingOrder, tint);
}

void Renderer2D::QueueShapeQuad(SDL_Texture* tex, const Shape& shape, Float2 position, float rotationDeg,
                                Float2 scale, int sortingOrder, Rgba tint) {
    Float2 world[4];
    PlaceCorners(position, rotationDeg, scale, -0.5f * shape.box.x, 0.5f * shape.box.y, shape.box.x,
                 shape.box.y, world);
    Float2 screen[4];
    for (int i = 0; i < 4; ++i) screen[i] = camera_.WorldToScreen(world[i], viewport_);
    Queue(0, sortingOrder, tex, screen, tint);
}

// Fetches the plain picture for a sprite at the camera's current zoom, so a later draw at that
// size finds it. Sprites under one pixel on either side are passed over.
void Renderer2D::Prepare(const Shape& shape, Float2 scale) {
    const float ppu = camera_.PixelsPerUnit(viewport_);
    const float pw = std::fabs(shape.box.x * scale.x) * ppu, ph = std::fabs(shape.box.y * scale.y) * ppu;
    if (pw < 1.f || ph < 1.f) return;
    textures_->Get(shape, BucketSize(pw), BucketSize(ph));
}

void Renderer2D::Prefetch(const Shape& shape, Float2 scale, float rotationDeg) {
    const float ppu = camera_.PixelsPerUnit(viewport_);
    const float pw = std::fabs(shape.box.x * scale.x) * ppu, ph = std::fabs(shape.box.y * scale.y) * ppu;
    if (pw < 1.f || ph < 1.f) return;
    // One negative scale mirrors the picture, while two amount to a half turn. Turned copies can
    // only express the second, so mirrored sprites need the plain picture for a quad.
    const bool spriteFlip = scale.x < 0.f && scale.y < 0.f, spriteMirror = (scale.x < 0.f) != (scale.y < 0.f);
    const bool camFlip = camera_.scaleX < 0.f && camera_.scaleY < 0.f;
    const bool camMirror = (camera_.scaleX < 0.f) != (camera_.scaleY < 0.f);
    if (!software_ || spriteMirror || camMirror) {
        textures_->Prefetch(shape, BucketSize(pw), BucketSize(ph));
        return;
    }
    // The turned copy DrawSprite draws on the software renderer, as it would turn it.
    const float screenDeg = rotationDeg + (spriteFlip ? 180.f : 0.f) + (camFlip ? 180.f : 0.f);
    // These arguments must be worked out just as Sprite does it, or the prepared picture has
    // another size or angle step than the one asked for when drawing.
    textures_->Prefetch(shape, BucketSize(pw), BucketSize(ph), std::max(1, static_cast<int>(std::lround(pw))),
                        std::max(1, static_cast<int>(std::lround(ph))), AngleStep(screenDeg, pw, ph));
}

// Like Prefetch, but the rectangle is already in pixels, so the camera plays no part.
void Renderer2D::PrefetchScreenSprite(const Shape& shape, const ScreenRect& rect, float rotationDeg) {
    if (rect.w <= 0.f || rect.h <= 0.f) return;
    // The pictures DrawScreenSprite asks the cache for.
    if (software_)
        textures_->Prefetch(
            shape, BucketSize(rect.w), BucketSize(rect.h), std::max(1, static_cast<int>(std::lround(rect.w))),
            std::max(1, static_cast<int>(std::lround(rect.h))), AngleStep(rotationDeg, rect.w, rect.h));
    else
        textures_->Prefetch(shape, BucketSize(rect.w), BucketSize(rect.h));
}

bool Renderer2D::CollectPictures(double budgetMs) { return textures_->Collect(budgetMs); }

// With misses deferred, the cache may have no picture to give yet. The draw methods then use
// another size, a turned quad or the plain picture, or skip the item for that frame.
void Renderer2D::SetDeferMisses(bool on) { textures_->SetDeferMisses(on); }

void Renderer2D::DrawSprite(const Shape& shape, Float2 position, float rotationDeg, Float2 scale, Rgba tint,
                            int sortingOrder) {
    Sprite(shape, position, rotationDeg, scale, tint, sortingOrder, SizeMode::Exact);
}

// The size mode matters only on the software renderer. On others all three public calls end in the
// same turned quad.
void Renderer2D::DrawResizingSprite(const Shape& shape, Float2 position, float rotationDeg, Float2 scale,
                                    Rgba tint, int sortingOrder) {
    Sprite(shape, position, rotationDeg, scale, tint, sortingOrder, SizeMode::Resizing);
}

void Renderer2D::DrawParticle(const Shape& shape, Float2 position, float rotationDeg, Float2 scale, Rgba tint,
                              int sortingOrder) {
    Sprite(shape, position, rotationDeg, scale, tint, sortingOrder, SizeMode::Particle);
}

// Common path of the three world sprite calls: drop what can't be seen, choose the picture size by
// mode, then queue a copy where the software renderer can use one and a quad otherwise.
void Renderer2D::Sprite(const Shape& shape, Float2 position, float rotationDeg, Float2 scale, Rgba tint,
                        int sortingOrder, SizeMode mode) {
    const float w = shape.box.x * scale.x, h = shape.box.y * scale.y;
    if (w == 0.f || h == 0.f || tint.a <= 0.f) return;
    // Half the diagonal reaches every corner at any rotation: a 6 x 8 sprite gets a radius of 5.
    const float reach = 0.5f * std::sqrt(w * w + h * h);
    if (!camera_.SeesCircle(position, reach)) {
        ++building_.culled;
        return;
    }
    const float ppu = camera_.PixelsPerUnit(viewport_);
    float pw = std::fabs(w) * ppu, ph = std::fabs(h) * ppu;
    // Done before the software branches, so that a zoom doesn't ask for a new turned picture of
    // each sprite at every passing size.
    if (mode == SizeMode::Exact && zoomFrames_ > 0) mode = SizeMode::Resizing;
    // A large particle grows or shrinks by many pixels a frame: it is drawn like a resizing sprite.
    if (mode == SizeMode::Particle && std::max(pw, ph) > 32.f) mode = SizeMode::Resizing;
    if (mode == SizeMode::Particle && software_) {
        // A size that changes every frame would make a new turned picture every frame: draw
        // it at the size ladder's steps instead.
        pw = static_cast<float>(BucketSize(pw));
        ph = static_cast<float>(BucketSize(ph));
    }
    const bool spriteFlip = scale.x < 0.f && scale.y < 0.f, spriteMirror = (scale.x < 0.f) != (scale.y < 0.f);
    const bool camFlip = camera_.scaleX < 0.f && camera_.scaleY < 0.f;
    const bool camMirror = (camera_.scaleX < 0.f) != (camera_.scaleY < 0.f);
    if (mode == SizeMode::Resizing && software_) {
        // Growing or shrinking (an animation): one picture per power-of-two size, scaled as
        // it is copied (upright) or drawn as a quad (turned), rather than a rasterisation for
        // every step of the size ladder.
        const auto pow2 = [](float px) {
            // Runs from 8 to 1024: 100 pixels gives 128, and anything above 1024 uses the 1024
            // picture stretched.
            int n = 8;
            while (n < 1024 && static_cast<float>(n) < px) n *= 2;
            return n;
        };
        // If the wanted size isn't ready, the loop looks at ever more distant ones, smaller first:
        // for 128 x 64 it tries 64 x 32, 256 x 128, 32 x 16 and so on, up to a factor of eight.
        // Find is used there so that the search itself starts no new pictures.
        SDL_Texture* tex = textures_->Get(shape, pow2(pw), pow2(ph));
        // While that size is being made (deferred misses), the nearest size made already.
        for (int k = 1; !tex && k <= 3; ++k)
            if (!(tex = textures_->Find(shape, pow2(pw) >> k, pow2(ph) >> k)))
                tex = textures_->Find(shape, pow2(pw) << k, pow2(ph) << k);
        if (!tex) return;
        const float screenDeg = rotationDeg + (spriteFlip ? 180.f : 0.f) + (camFlip ? 180.f : 0.f);
        // The remainder accepts full turns in either direction. Small sprites have coarse steps:
        // at one pixel there are 8 per turn, so anything within 22.5 degrees counts as upright and
        // is copied.
        if (!spriteMirror && !camMirror && AngleStep(screenDeg, pw, ph) % TextureCache::kAngleSteps == 0) {
            const Float2 c = camera_.WorldToScreen(position, viewport_);
            QueueCopy(0, sortingOrder, tex, c.x - 0.5f * pw, c.y - 0.5f * ph, pw, ph, tint);
            return;
        }
        QueueShapeQuad(tex, shape, position, rotationDeg, scale, sortingOrder, tint);
        return;
    }
    if (software_ && !spriteMirror && !camMirror) {
        // A half turn of the sprite or of the camera is one more turn of the picture.
        const float screenDeg = rotationDeg + (spriteFlip ? 180.f : 0.f) + (camFlip ? 180.f : 0.f);
        const int step = AngleStep(screenDeg, pw, ph);
        const int dw = std::max(1, static_cast<int>(std::lround(pw)));
        const int dh = std::max(1, static_cast<int>(std::lround(ph)));
        // Looks without making anything, so a picture that exists already costs nothing from the
        // frame's allowance.
        auto t = textures_->FindTransformed(shape, dw, dh, step);
        // Turning pictures costs time: a frame makes a bounded number of them (many new sprites
        // at once, a burst at new sizes) and draws the rest as turned quads until a later frame.
        if (!t.texture && turnedThisFrame_ < kTurnedPerFrame) {
            // Counted before the call, so a request that brings back no texture yet uses up
            // allowance too.
            ++turnedThisFrame_;
            t = textures_->GetTransformed(shape, BucketSize(pw), BucketSize(ph), dw, dh, step);
        }
        if (!t.texture) {
            QueueTurnedQuad(shape, pw, ph, position, rotationDeg, scale, sortingOrder, tint);
            return;
        }
        const Float2 c = camera_.WorldToScreen(position, viewport_);
        // The turned canvas is larger than the sprite, but both share a centre, so the copy is
        // placed by t.w and t.h. Whole pixels keep the copy from being resampled: a centre at
        // 100.3 with a canvas 21 wide starts at 89.8, rounded to 90.
        QueueCopy(0, sortingOrder, t.texture, std::round(c.x - 0.5f * static_cast<float>(t.w)),
                  std::round(c.y - 0.5f * static_cast<float>(t.h)), static_cast<float>(t.w),
                  static_cast<float>(t.h), tint);
        return;
    }
    // Reached by mirrored sprites and by every sprite on a renderer that isn't software.
    QueueTurnedQuad(shape, pw, ph, position, rotationDeg, scale, sortingOrder, tint);
}

// Stretches the rendered text over the four given corners, which must follow Queue's order. Text
// the cache can't supply is skipped.
void Renderer2D::QueueText(int space, int order, std::string_view text, int pixelSize, bool bold, Rgba color,
                           const Float2 corners[4]) {
    const TextTexture* t = texts_->Get(text, pixelSize, bold);
    if (t) Queue(space, order, t->texture, corners, color);
}

void Renderer2D::DrawText(std::string_view text, Float2 position, float rotationDeg, Float2 scale,
                          const TextStyle& style, int sortingOrder) {
    if (text.empty() || style.size <= 0.f) return;
    const float ppu = camera_.PixelsPerUnit(viewport_);
    // The pixel height follows the zoom so text stays sharp, within 4 to 256 pixels.
    const int px = std::clamp(static_cast<int>(std::lround(style.size * ppu * std::fabs(scale.y))), 4, 256);
    const TextTexture* t = texts_->Get(text, px, style.bold);
    if (!t) return;
    // Turns texture pixels back into world units, so the text keeps its world size even when px
    // was clamped. Size 0.5 at 100 pixels per unit renders at 50, making a unit 0.01, and a
    // texture 120 wide covers 1.2 units.
    const float unit = style.size / static_cast<float>(px);  // world units per texture pixel (before scale)
    const float w = static_cast<float>(t->width) * unit, h = static_cast<float>(t->height) * unit;
    // Height of the text's top edge above the anchor, as y points up here.
    const float top = style.valign == TextVAlign::Top      ? 0.f
                      : style.valign == TextVAlign::Middle ? 0.5f * h
                                                           : h;
    Float2 world[4];
    PlaceCorners(position, rotationDeg, scale, AlignLeft(style.align, w), top, w, h, world);
    Float2 screen[4];
    for (int i = 0; i < 4; ++i) screen[i] = camera_.WorldToScreen(world[i], viewport_);
    // Upright text at its rendered size is a plain copy.
    const bool upright = std::fabs(screen[0].y - screen[1].y) < 0.5f &&
                         std::fabs(screen[1].x - screen[2].x) < 0.5f && screen[1].x > screen[0].x &&
                         screen[3].y > screen[0].y &&
                         std::fabs(screen[1].x - screen[0].x - static_cast<float>(t->width)) < 1.f;
    // Mirrored text fails the test through its corner order, and text that was clamped or
    // stretched sideways fails it by width; both go on to the quad below. Rounding the position
    // keeps the glyphs on whole pixels.
    if (upright) {
        QueueCopy(0, sortingOrder, t->texture, std::round(screen[0].x), std::round(screen[0].y),
                  static_cast<float>(t->width), static_cast<float>(t->height), style.color);
        return;
    }
    Queue(0, sortingOrder, t->texture, screen, style.color);
}

// Draws in output pixels with y down, in space 1 and so above the whole world, whatever the
// sorting order.
void Renderer2D::DrawScreenSprite(const Shape& shape, const ScreenRect& rect, Rgba tint, int sortingOrder,
                                  float rotationDeg) {
    if (rect.w <= 0.f || rect.h <= 0.f) return;
    if (software_) {
        const int step = AngleStep(rotationDeg, rect.w, rect.h);
        // Unlike Sprite, this has no limit on new turned pictures per frame.
        const auto t = textures_->GetTransformed(shape, BucketSize(rect.w), BucketSize(rect.h),
                                                 std::max(1, static_cast<int>(std::lround(rect.w))),
                                                 std::max(1, static_cast<int>(std::lround(rect.h))), step);
        // A copy still being made (deferred misses) is drawn from the plain picture meanwhile.
        if (t.texture) {
            // Centres the turned canvas on the rectangle, so a turned picture may reach beyond the
            // rectangle's edges.
            QueueCopy(1, sortingOrder, t.texture,
                      std::round(rect.x + 0.5f * (rect.w - static_cast<float>(t.w))),
                      std::round(rect.y + 0.5f * (rect.h - static_cast<float>(t.h))), static_cast<float>(t.w),
                      static_cast<float>(t.h), tint);
            return;
        }
    }
    SDL_Texture* tex = textures_->Get(shape, BucketSize(rect.w), BucketSize(rect.h));
    if (!tex) return;
    // Turn about the rectangle's centre; screen y points down, so build in a
    // y-up frame and mirror.
    Float2 c[4];
    PlaceCorners({0.f, 0.f}, -rotationDeg, {1.f, 1.f}, -0.5f * rect.w, 0.5f * rect.h, rect.w, rect.h, c);
    for (auto& p : c) p = {rect.x + 0.5f * rect.w + p.x, rect.y + 0.5f * rect.h - p.y};
    Queue(1, sortingOrder, tex, c, tint);
}

void Renderer2D::DrawScreenRoundedRect(const ScreenRect& rect, float cornerPx, Rgba fill, float borderPx,
                                       Rgba border, int sortingOrder) {
    if (rect.w <= 0.f || rect.h <= 0.f) return;
    // Built in pixel units at the rectangle's own size, so corners keep their radius.
    const float w = static_cast<float>(BucketSize(rect.w)), h = static_cast<float>(BucketSize(rect.h));
    Shape s;
    s.box = {w, h};
    Layer body;
    body.geometry.kind = GeometryKind::RoundedRect;
    body.geometry.size = {w, h};
    // A radius can't pass half the shorter side: 30 on a 100 x 20 box becomes 10, giving round
    // ends.
    body.geometry.cornerRadius = std::clamp(cornerPx, 0.f, 0.5f * std::min(w, h));
    body.color = fill;
    s.layers.push_back(body);
    if (borderPx > 0.f) {
        Layer edge = body;
        // Shrinking by a full border width moves the outline in by half of it on each side, so a
        // stroke centred there ends flush with the box. For 100 x 40 with a border of 4, the
        // outline is 96 x 36 and a radius of 10 becomes 8.
        edge.geometry.size = {w - borderPx, h - borderPx};
        edge.geometry.cornerRadius = std::max(0.f, body.geometry.cornerRadius - 0.5f * borderPx);
        edge.stroke = borderPx;
        edge.color = border;
        s.layers.push_back(edge);
    }
    FinishShape(s);
    // White tint leaves the fill and border colours as they were set in the layers.
    DrawScreenSprite(s, rect, {1.f, 1.f, 1.f, 1.f}, sortingOrder);
}

void Renderer2D::DrawScreenText(std::string_view text, Float2 position, const TextStyle& style,
                                int sortingOrder) {
    // The style size is taken as pixels here, without the camera. MeasureScreenText must use the
    // same rounding and limits, or layouts would be measured at another size than is drawn.
    const int px = std::clamp(static_cast<int>(std::lround(style.size)), 4, 256);
    const TextTexture* t = texts_->Get(text, px, style.bold);
    if (!t) return;
    const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    const float left = position.x + AlignLeft(style.align, w);
    // Screen y points down, so the offset is subtracted to move the top edge up from the anchor.
    const float top = position.y - (style.valign == TextVAlign::Top      ? 0.f
                                    : style.valign == TextVAlign::Middle ? 0.5f * h
                                                                         : h);
    QueueCopy(1, sortingOrder, t->texture, std::round(left), std::round(top), w, h, style.color);
}

// Measures by fetching the same texture that DrawScreenText draws, so a later draw of that text
// can find it ready. Gives zero size if there is no texture.
Float2 Renderer2D::MeasureScreenText(std::string_view text, const TextStyle& style) {
    const TextTexture* t =
        texts_->Get(text, std::clamp(static_cast<int>(std::lround(style.size)), 4, 256), style.bold);
    if (!t) return {0.f, 0.f};
    return {static_cast<float>(t->width), static_cast<float>(t->height)};
}

// Compares exactly, without tolerance: a star that moved by a fraction of a pixel must count as
// changed, or the kept background would show it in its old place. One loop covers both the four
// corners and the four colour channels.
bool Renderer2D::Item::SameAs(const Item& o) const {
    if (space != o.space || order != o.order || texture != o.texture || copy != o.copy) return false;
    for (int k = 0; k < 4; ++k)
        if (v[k].x != o.v[k].x || v[k].y != o.v[k].y || v[k].u != o.v[k].u || v[k].v != o.v[k].v ||
            color[k] != o.color[k])
            return false;
    return true;
}

// Draws the items from `from` up to but not including `to`, which must be sorted already.
// Neighbours that share texture and space go out in one geometry call; the order is never changed
// to make larger batches.
void Renderer2D::Submit(size_t from, size_t to) {
    std::vector<SDL_Vertex>& verts = verts_;
    std::vector<int>& indices = indices_;
    const SDL_Rect arena{static_cast<int>(arena_.x), static_cast<int>(arena_.y), static_cast<int>(arena_.w),
                         static_cast<int>(arena_.h)};
    const SDL_Rect view{static_cast<int>(viewport_.x), static_cast<int>(viewport_.y),
                        static_cast<int>(viewport_.w), static_cast<int>(viewport_.h)};
    // No item has space -2, so the first one always sets the clip.
    int clipSpace = -2;
    size_t i = from;
    while (i < to) {
        const Item& first = queue_[i];
        if (first.space != clipSpace) {
            clipSpace = first.space;
            // Arena items are cut to the arena, the widened background to the view, and screen
            // items may cover the whole output, letterbox bars included.
            SDL_RenderSetClipRect(renderer_, clipSpace == 0 ? &arena : clipSpace < 0 ? &view : nullptr);
        }
        if (first.copy) {
            const SDL_FRect dst{first.v[0].x, first.v[0].y, first.v[2].x - first.v[0].x,
                                first.v[2].y - first.v[0].y};
            SDL_SetTextureColorMod(first.texture, first.color[0], first.color[1], first.color[2]);
            SDL_SetTextureAlphaMod(first.texture, first.color[3]);
            SDL_RenderCopyF(renderer_, first.texture, nullptr, &dst);
            // Geometry tints by vertex colour; leave the texture untinted for it.
            SDL_SetTextureColorMod(first.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(first.texture, 255);
            ++building_.quads;
            ++building_.batches;
            ++i;
            continue;
        }
        verts.clear();
        indices.clear();
        size_t j = i;
        // The first item always qualifies, since copies were handled above, so `j` ends past `i`
        // and the outer loop moves on.
        for (; j < to && queue_[j].texture == first.texture && queue_[j].space == first.space &&
               !queue_[j].copy;
             ++j) {
            const Item& it = queue_[j];
            const int base = static_cast<int>(verts.size());
            for (const Vertex& v : it.v)
                verts.push_back(
                    {{v.x, v.y}, {it.color[0], it.color[1], it.color[2], it.color[3]}, {v.u, v.v}});
            // Two triangles share the diagonal from corner 0 to corner 2. The second quad in a
            // batch has base 4 and uses 4, 5, 6 and 4, 6, 7.
            for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
        }
        SDL_RenderGeometry(renderer_, first.texture, verts.data(), static_cast<int>(verts.size()),
                           indices.data(), static_cast<int>(indices.size()));
        building_.quads += static_cast<int>(j - i);
        ++building_.batches;
        i = j;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// Clears the target and returns how many leading items are already drawn, so the caller submits
// from there on. The queue must be sorted first.
size_t Renderer2D::DrawBackground() {
    // The world items at the bottom of the sort that are exactly what they were last frame
    // (starfield, nebulae: nothing moved, the camera stood still) are drawn once into a
    // picture of the whole output, with the clear, and the picture is copied while they
    // stay the same. Anything that changes among them is drawn afresh that frame.
    size_t same = 0;
    while (same < queue_.size() && same < lastWorld_.size() && queue_[same].space <= 0 &&
           queue_[same].SameAs(lastWorld_[same]))
        ++same;
    // The picture includes the clear and the letterbox bars, so a change in output size, clear
    // colour or viewport makes it stale even if the items are the same.
    const bool sameFrame = outW_ == backgroundW_ && outH_ == backgroundH_ && clear_.r == backgroundClear_.r &&
                           clear_.g == backgroundClear_.g && clear_.b == backgroundClear_.b &&
                           clear_.a == backgroundClear_.a && viewport_.x == backgroundViewport_.x &&
                           viewport_.y == backgroundViewport_.y && viewport_.w == backgroundViewport_.w &&
                           viewport_.h == backgroundViewport_.h && arena_.x == backgroundArena_.x &&
                           arena_.w == backgroundArena_.w;
    // Replaced on every path, as the comparison is with the frame just before. The textures in
    // this list are only compared, not drawn from.
    lastWorld_.clear();
    for (const Item& it : queue_) {
        if (it.space > 0) break;
        lastWorld_.push_back(it);
    }
    // The picture stays good while at least its own items are unchanged. If it holds 200 and 350
    // are the same, it is copied and the other 150 are drawn normally; if only 150 are the same,
    // it is made again from those.
    if (background_ && backgroundCount_ > 0 && sameFrame && same >= backgroundCount_) {
        SDL_RenderCopy(renderer_, background_, nullptr, nullptr);
        ++building_.batches;
        building_.quads += static_cast<int>(backgroundCount_);  // shown, from the picture
        building_.background = static_cast<int>(backgroundCount_);
        return backgroundCount_;
    }
    // Marks the picture as unusable until it has been drawn in full, so the early returns below
    // can't leave a stale count.
    backgroundCount_ = 0;
    if (same == 0 || !keepBackground_) {
        ClearOutput();
        return 0;
    }
    // The texture is as large as the output, so it is made anew when the frame changed; if only
    // the items changed, it is reused.
    if (background_ && !sameFrame) {
        SDL_DestroyTexture(background_);
        background_ = nullptr;
    }
    if (!background_) {
        background_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, outW_, outH_);
        if (!background_) {
            keepBackground_ = false;  // no render targets here: draw everything every frame
            ClearOutput();
            return 0;
        }
        // The picture holds the finished bottom of the frame, so it replaces the output rather
        // than blending with it.
        SDL_SetTextureBlendMode(background_, SDL_BLENDMODE_NONE);
    }
    if (SDL_SetRenderTarget(renderer_, background_) != 0) {
        keepBackground_ = false;
        ClearOutput();
        return 0;
    }
    ClearOutput();
    Submit(0, same);
    // Back to the window before the copy, as a texture can't be drawn onto itself.
    SDL_SetRenderTarget(renderer_, nullptr);
    backgroundCount_ = same;
    backgroundW_ = outW_;
    backgroundH_ = outH_;
    backgroundClear_ = clear_;
    backgroundViewport_ = viewport_;
    backgroundArena_ = arena_;
    SDL_RenderCopy(renderer_, background_, nullptr, nullptr);
    building_.background = static_cast<int>(same);
    return same;
}

// Finishes the frame: adds the side veil, sorts, draws the background and the rest, then lets the
// caches trim. Nothing is shown until Present.
void Renderer2D::EndFrame() {
    if (sideShade_ > 0.f && arena_.w < viewport_.w) {
        // The veil over the sides: above the background that fills them, below everything else.
        const Rgba veil{0.f, 0.f, 0.02f, sideShade_};
        const float left = arena_.x - viewport_.x, right = viewport_.x + viewport_.w - (arena_.x + arena_.w);
        const float y0 = viewport_.y, y1 = viewport_.y + viewport_.h;
        const Float2 l[4] = {{viewport_.x, y0}, {arena_.x, y0}, {arena_.x, y1}, {viewport_.x, y1}};
        const float ax = arena_.x + arena_.w, vx = viewport_.x + viewport_.w;
        const Float2 r[4] = {{ax, y0}, {vx, y0}, {vx, y1}, {ax, y1}};
        // The highest order puts the veil last within space -1, and all of that space is drawn
        // before the arena's items.
        if (left > 0.f) Queue(-1, std::numeric_limits<int>::max(), nullptr, l, veil);
        if (right > 0.f) Queue(-1, std::numeric_limits<int>::max(), nullptr, r, veil);
    }
    // Stable, so items of equal order keep the order of their draw calls and don't flicker between
    // frames. It also puts steady items at the same index each time, which DrawBackground relies
    // on.
    std::stable_sort(queue_.begin(), queue_.end(), [](const Item& a, const Item& b) {
        return a.space != b.space ? a.space < b.space : a.order < b.order;
    });
    const size_t kept = DrawBackground();
    Submit(kept, queue_.size());
    queue_.clear();
    stats_ = building_;
    // Trimming waits until the queue is drawn and empty, because its items hold bare pointers to
    // the caches' textures.
    textures_->Trim();
    texts_->Trim();
}

// Reads what has been drawn so far, so call it after EndFrame and before Present, since SDL
// doesn't keep the back buffer's contents past that. Any failure gives an empty image, not a
// partly filled one.
RasterImage Renderer2D::ReadPixels() const {
    RasterImage img;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), w * 4) != 0)
        return RasterImage{};
    return img;
}

// Separate from EndFrame, so that the finished frame can be read with ReadPixels first.
void Renderer2D::Present() { SDL_RenderPresent(renderer_); }

}  // namespace platform
