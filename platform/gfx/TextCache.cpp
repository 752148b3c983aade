/*
 * Finds font files and turns strings into SDL textures that are reused from frame to frame. Get
 * looks a string up in texts_; on a miss it takes an opened font from Font, renders to a surface
 * and uploads that. Get stamps each entry it touches with frame_, which Trim advances and compares
 * to decide what has gone idle.
 */
#include "platform/gfx/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>

#ifdef SPINSHOT_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace platform {

namespace {
// The system's closest font to the family, or "" (no fontconfig, or no font at all).
std::string SystemFont(bool bold) {
#ifdef SPINSHOT_HAVE_FONTCONFIG
    std::string path;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return path;
    FcPattern* want =
        FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "DejaVu Sans:bold" : "DejaVu Sans"));
    if (want) {
        // Both substitutions complete the pattern and have to run before FcFontMatch.
        FcConfigSubstitute(config, want, FcMatchPattern);
        FcDefaultSubstitute(want);
        FcResult result = FcResultNoMatch;
        if (FcPattern* found = FcFontMatch(config, want, &result)) {
            FcChar8* file = nullptr;
            // The string returned here belongs to the found pattern, so it is copied into path
            // before that pattern is destroyed.
            if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file)
                path = reinterpret_cast<const char*>(file);
            FcPatternDestroy(found);
        }
        FcPatternDestroy(want);
    }
    FcConfigDestroy(config);
    return path;
#else
    (void)bold;
    return {};
#endif
}
}  // namespace

std::string FindFont(const std::string& resourceDir, bool bold) {
    const std::string own = resourceDir + (bold ? "/Fonts/DejaVuSans-Bold.ttf" : "/Fonts/DejaVuSans.ttf");
    std::error_code ec;
    if (std::filesystem::exists(own, ec)) return own;
    const std::string system = SystemFont(bold);
    return system.empty() ? own : system;
}

std::string FontProblem(const std::string& path) {
    TTF_Font* f = TTF_OpenFont(path.c_str(), 16);
    if (!f) return TTF_GetError();
    TTF_CloseFont(f);
    return {};
}

TextCache::TextCache(SDL_Renderer* renderer, std::string regularPath, std::string boldPath)
    : renderer_(renderer), paths_{std::move(regularPath), std::move(boldPath)} {}

TextCache::~TextCache() {
    for (auto& [key, e] : texts_) SDL_DestroyTexture(e.tex.texture);
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

TTF_Font* TextCache::Font(int pixelSize, bool bold) {
    const auto key = std::make_pair(pixelSize, bold);
    auto it = fonts_.find(key);
    // A failed open is stored as null and comes back from here too, so a missing font is not
    // opened again on each call.
    if (it != fonts_.end()) return it->second;
    const int which = bold ? 1 : 0;
    TTF_Font* f = TTF_OpenFont(paths_[which].c_str(), pixelSize);
    // The flag is kept per face, not per size: asking for a missing bold font at 12 and then 20
    // pixels logs one line.
    if (!f && !reported_[which]) {
        reported_[which] = true;
        SDL_Log("text: cannot open font %s: %s", paths_[which].c_str(), TTF_GetError());
    }
    fonts_[key] = f;
    return f;
}

const TextTexture* TextCache::Get(std::string_view text, int pixelSize, bool bold) {
    if (text.empty()) return nullptr;
    // Clamping comes before the key is built, so requests for 300 and 256 pixels share one entry.
    pixelSize = std::clamp(pixelSize, 4, 256);
    const auto key = std::make_tuple(pixelSize, bold, std::string(text));
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.lastUsed = frame_;
        return it->second.tex.texture ? &it->second.tex : nullptr;
    }
    Entry e;
    e.lastUsed = frame_;
    if (TTF_Font* font = Font(pixelSize, bold)) {
        const std::string s(text);
        if (SDL_Surface* surf = TTF_RenderUTF8_Blended(font, s.c_str(), SDL_Color{255, 255, 255, 255})) {
            e.tex.texture = SDL_CreateTextureFromSurface(renderer_, surf);
            e.tex.width = surf->w;
            e.tex.height = surf->h;
            SDL_FreeSurface(surf);
            if (e.tex.texture) {
                SDL_SetTextureBlendMode(e.tex.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(e.tex.texture, SDL_ScaleModeLinear);
            }
        }
    }
    // Failures are stored as well, with a null texture, so the same text is not rendered again
    // until Trim has dropped the entry. Map nodes do not move, so the returned pointer holds until
    // its entry is erased.
    auto& stored = texts_.emplace(key, e).first->second;
    return stored.tex.texture ? &stored.tex : nullptr;
}

void TextCache::Trim(int idleFrames) {
    ++frame_;
    for (auto it = texts_.begin(); it != texts_.end();) {
        // With idleFrames 120, a text last used at frame 10 survives frame 130 (difference 120)
        // and is freed at frame 131.
        if (frame_ - it->second.lastUsed > static_cast<uint64_t>(idleFrames)) {
            SDL_DestroyTexture(it->second.tex.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform
