#pragma once
// Text rendered with SDL_ttf into white textures (tinted when drawn), cached
// by (font, pixel size, string). Owns its fonts and textures.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace platform {

inline constexpr const char* kRegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;   // pixels
    int height = 0;  // pixels (the font's line height)
};

class TextCache {
  public:
    // Needs TTF_Init to have succeeded (Renderer2D does that).
    TextCache(SDL_Renderer* renderer, std::string regularPath = kRegularFontPath,
              std::string boldPath = kBoldFontPath);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The texture of `text` at pixelSize (clamped to 4..256). Null for empty
    // text or when the font cannot be opened; the failure is reported once
    // through SDL_Log.
    const TextTexture* Get(std::string_view text, int pixelSize, bool bold);
    // Frees texts unused during the last `idleFrames` calls. Call once per frame.
    void Trim(int idleFrames = 120);
    size_t Count() const { return texts_.size(); }

  private:
    TTF_Font* Font(int pixelSize, bool bold);

    struct Entry {
        TextTexture tex;
        uint64_t lastUsed = 0;
    };
    SDL_Renderer* renderer_;
    std::string paths_[2];
    bool reported_[2] = {false, false};
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<std::tuple<int, bool, std::string>, Entry, std::less<>> texts_;
    uint64_t frame_ = 0;
};

}  // namespace platform
