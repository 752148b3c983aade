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

/// The font the game draws with: resources/Fonts/DejaVuSans.ttf (or -Bold) of resourceDir; when
/// that file is missing, the system's closest match for the family (fontconfig), and with no
/// match either the resource path, so that opening it fails with the name of what is missing.
std::string FindFont(const std::string& resourceDir, bool bold);
/// Opens path to see that it is a font SDL_ttf reads (TTF_Init first); the reason when not.
std::string FontProblem(const std::string& path);

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;   // pixels
    int height = 0;  // pixels (the font's line height)
};

class TextCache {
  public:
    // Needs TTF_Init to have succeeded (Renderer2D does that).
    TextCache(SDL_Renderer* renderer, std::string regularPath, std::string boldPath);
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
