/*
 * Lower-cases key names for comparison and checks names against the pad names listed here or SDL's
 * own key names.
 */
#include "platform/input/KeyNames.h"

#include <SDL.h>

#include <cctype>

namespace platform {

std::string NormaliseKeyName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        // tolower needs a value in the unsigned char range; a negative char would be undefined
        // behaviour.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool IsKnownKeyName(std::string_view name) {
    if (name.empty()) return false;
    // The fire buttons of the controllers at seats 1 to 4 and their menu buttons ("Pad2 A",
    // "Pad2 Up"; GameControllers).
    const std::string n = NormaliseKeyName(name);
    // "Pad2 Up" becomes "pad2 up", which leaves " up" to match; "Pad2 X" is refused without asking
    // SDL.
    if (n.size() >= 4 && n.compare(0, 3, "pad") == 0 && n[3] >= '1' && n[3] <= '4') {
        const std::string rest = n.substr(4);
        for (const char* b : {"", " a", " b", " up", " down", " left", " right"})
            if (rest == b) return true;
        return false;
    }
    // SDL needs a null-terminated string, which a string_view does not promise.
    const std::string copy(name);
    return SDL_GetKeyFromName(copy.c_str()) != SDLK_UNKNOWN;
}

std::string KeyNameFromCode(int sdlKeycode) {
    const char* n = SDL_GetKeyName(static_cast<SDL_Keycode>(sdlKeycode));
    return n ? std::string(n) : std::string();
}

}  // namespace platform
