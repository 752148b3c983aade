#pragma once
// The game window and its 2D drawing. Draw calls between BeginFrame and
// EndFrame are queued, sorted by (space, sorting order, submission) and
// drawn as textured quads in batches; world sprites go through the camera
// and are clipped to the letterboxed arena, screen items (UI) are in output
// pixels and drawn above the world. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Camera.h"
#include "platform/gfx/Rasterizer.h"
#include "platform/gfx/Shape.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace platform {

class TextureCache;
class TextCache;

struct RendererOptions {
    int width = 540;  // window size in pixels (portrait phone shape)
    int height = 960;
    std::string title = "Spinshot";
    // Headless: SDL's offscreen video driver and the software renderer, so
    // drawing and ReadPixels work on a machine without a display.
    bool headless = false;
    bool resizable = true;
    // Draw at the screen's own pixels where the window's size is in points (a phone's page:
    // CSS pixels times the device pixel ratio).
    bool highDpi = false;
    float arenaAspect = 540.f / 960.f;  // width / height kept by the letterbox
    Rgba letterbox{0.f, 0.f, 0.f, 1.f};
    // Keep the world items at the bottom of the sort that stay the same from frame to frame
    // (starfield, nebulae) drawn in one picture, copied each frame until they change.
    bool keepBackground = true;
    // The fonts of the interface's texts; empty: FindFont of the resource folder. A font that
    // cannot be opened fails Create with its path.
    std::string regularFont, boldFont;
};

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct TextStyle {
    float size = 24.f;  // line height: world units for world text, pixels for screen text
    Rgba color;
    TextAlign align = TextAlign::Center;
    TextVAlign valign = TextVAlign::Middle;
    bool bold = false;
};

struct ScreenRect {
    float x = 0.f;  // top-left corner, output pixels
    float y = 0.f;
    float w = 0.f;
    float h = 0.f;
};

struct FrameStats {
    int quads = 0;       // textured quads and copies drawn
    int batches = 0;     // SDL_RenderGeometry and SDL_RenderCopy calls
    int culled = 0;      // world sprites outside the view
    int background = 0;  // of the quads, those shown from the kept background picture
};

class Renderer2D {
  public:
    // Creates the window and renderer. Returns null and fills *error if SDL
    // cannot provide them. Calls SDL_DisableScreenSaver.
    static std::unique_ptr<Renderer2D> Create(const RendererOptions& options, std::string* error = nullptr);
    ~Renderer2D();
    Renderer2D(const Renderer2D&) = delete;
    Renderer2D& operator=(const Renderer2D&) = delete;

    ViewCamera& MainCamera() { return camera_; }
    const ViewCamera& MainCamera() const { return camera_; }
    // The arena's pixel rectangle in the output; updated by BeginFrame.
    const Viewport& ArenaViewport() const { return arena_; }
    // The rectangle the world is drawn in: the arena's, or wider (SetViewWidening). The main
    // camera's aspect is this one's.
    const Viewport& ViewViewport() const { return viewport_; }
    // In a window wider than the arena, the view widens up to widestAspect (width over height;
    // 0 or the arena's: never); world items below fillBelowOrder are drawn over all of it, the
    // others only inside the arena; a veil of opacity sideShade darkens the sides. Takes effect
    // at the next UpdateViewport.
    void SetViewWidening(float widestAspect, int fillBelowOrder, float sideShade = 0.f) {
        widestAspect_ = widestAspect;
        fillBelowOrder_ = fillBelowOrder;
        sideShade_ = sideShade;
    }
    int OutputWidth() const { return outW_; }
    int OutputHeight() const { return outH_; }
    // Re-reads the output size, refits the letterbox and the camera aspect.
    // BeginFrame does this; call it after a resize to convert touches at once.
    void UpdateViewport();

    void BeginFrame(Rgba clear);
    // World sprite: the shape's box times `scale` in world units, centred on
    // `position`, turned `rotationDeg` counter-clockwise, colour multiplied by `tint`.
    void DrawSprite(const Shape& shape, Float2 position, float rotationDeg, Float2 scale, Rgba tint,
                    int sortingOrder);
    // DrawSprite for pictures whose size changes from frame to frame (particles): on the
    // software renderer the size is rounded up to the cache's size ladder.
    void DrawParticle(const Shape& shape, Float2 position, float rotationDeg, Float2 scale, Rgba tint,
                      int sortingOrder);
    // DrawSprite for a picture in the middle of a size animation (an explosion growing): on the
    // software renderer it is scaled from a picture of the next power-of-two size.
    void DrawResizingSprite(const Shape& shape, Float2 position, float rotationDeg, Float2 scale, Rgba tint,
                            int sortingOrder);
    // Rasterises the shape at the size DrawSprite would give it with this scale, so that its
    // first appearance costs nothing (used to warm the cache when the game starts).
    void Prepare(const Shape& shape, Float2 scale);
    // Prepare and PrepareScreenSprite away from the frame: the picture is rasterised aside
    // and becomes a texture in CollectPictures (TextureCache::Prefetch).
    void Prefetch(const Shape& shape, Float2 scale, float rotationDeg = 0.f);
    void PrefetchScreenSprite(const Shape& shape, const ScreenRect& rect, float rotationDeg = 0.f);
    // A window's frames do not wait for a picture drawn for the first time: it is rasterised
    // aside and shows from the frame it is ready (TextureCache::SetDeferMisses).
    void SetDeferMisses(bool on);
    // Makes textures of prefetched pictures for about budgetMs; true when none is waiting.
    bool CollectPictures(double budgetMs);
    // World text of height style.size world units; `scale` (-1, -1) turns it upside down.
    void DrawText(std::string_view text, Float2 position, float rotationDeg, Float2 scale,
                  const TextStyle& style, int sortingOrder);
    // Screen items, drawn above every world item.
    void DrawScreenSprite(const Shape& shape, const ScreenRect& rect, Rgba tint, int sortingOrder,
                          float rotationDeg = 0.f);
    void DrawScreenRoundedRect(const ScreenRect& rect, float cornerPx, Rgba fill, float borderPx, Rgba border,
                               int sortingOrder);
    void DrawScreenText(std::string_view text, Float2 position, const TextStyle& style, int sortingOrder);
    // Size in pixels of a screen text in the given style ({0, 0} if it cannot be rendered).
    Float2 MeasureScreenText(std::string_view text, const TextStyle& style);
    // Sorts and submits the queue. Pixels can then be read, then presented.
    void EndFrame();
    // The output as RGBA8; call after EndFrame and before Present.
    RasterImage ReadPixels() const;
    void Present();

    const FrameStats& LastFrameStats() const { return stats_; }
    bool IsSoftware() const { return software_; }
    TextureCache& Textures() { return *textures_; }
    SDL_Window* Window() const { return window_; }
    SDL_Renderer* Sdl() const { return renderer_; }

  private:
    Renderer2D() = default;
    struct Vertex {
        float x, y, u, v;
    };
    struct Item {
        int space;  // 0 world, 1 screen
        int order;
        SDL_Texture* texture;
        bool copy;    // drawn as an unscaled copy at v[0] with size (v[2].x - v[0].x, v[2].y - v[0].y)
        Vertex v[4];  // top-left, top-right, bottom-right, bottom-left
        uint8_t color[4];
        bool SameAs(const Item& o) const;
    };
    bool Queue(int space, int order, SDL_Texture* texture, const Float2 corners[4], Rgba tint);
    void QueueCopy(int space, int order, SDL_Texture* texture, float x, float y, float w, float h, Rgba tint);
    /// The sprite's picture at its bucket size, placed as a turned quad.
    void QueueTurnedQuad(const Shape& shape, float pw, float ph, Float2 position, float rotationDeg,
                         Float2 scale, int sortingOrder, Rgba tint);
    /// tex drawn over the shape's box, moved, turned and scaled like the sprite.
    void QueueShapeQuad(SDL_Texture* tex, const Shape& shape, Float2 position, float rotationDeg,
                        Float2 scale, int sortingOrder, Rgba tint);
    void QueueText(int space, int order, std::string_view text, int pixelSize, bool bold, Rgba color,
                   const Float2 corners[4]);
    enum class SizeMode { Exact, Particle, Resizing };
    void Sprite(const Shape& shape, Float2 position, float rotationDeg, Float2 scale, Rgba tint,
                int sortingOrder, SizeMode mode);
    void ClearOutput();
    // Draws queue_[from, to) in order, batching runs of one texture.
    void Submit(size_t from, size_t to);
    // Clears the output or copies the kept background; returns how many items it covered.
    size_t DrawBackground();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool ownsVideo_ = false;
    // The software renderer turns and scales quads slowly but copies
    // rectangles fast, so there every sprite is pre-turned into a texture of
    // its on-screen size and copied.
    bool software_ = false;
    bool ownsTtf_ = false;
    RendererOptions options_;
    ViewCamera camera_;
    Viewport viewport_;  // where the world is drawn
    Viewport arena_;     // the arena inside it
    float widestAspect_ = 0;
    int fillBelowOrder_ = 0;
    float sideShade_ = 0.f;
    int outW_ = 0;
    int outH_ = 0;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<TextCache> texts_;
    std::vector<Item> queue_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
    Rgba clear_;
    // The kept background: the first backgroundCount_ world items of the last frames.
    std::vector<Item> lastWorld_;
    SDL_Texture* background_ = nullptr;
    size_t backgroundCount_ = 0;
    int backgroundW_ = 0, backgroundH_ = 0;
    Rgba backgroundClear_;
    Viewport backgroundViewport_;
    Viewport backgroundArena_;
    bool keepBackground_ = true;
    float lastPixelsPerUnit_ = 0.f;
    int zoomFrames_ = 0;
    static constexpr int kTurnedPerFrame = 12;
    int turnedThisFrame_ = 0;  // frames left of drawing every sprite as resizing after a zoom
    FrameStats stats_;
    FrameStats building_;
};

}  // namespace platform
