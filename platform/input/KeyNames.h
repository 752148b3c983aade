#pragma once
// Key names as SDL_GetKeyName spells them ("Space", "Up", "S", "Left Shift").
// Lookups are case-insensitive; these helpers need no SDL_Init.

#include <string>
#include <string_view>

namespace platform {

// Lower-case form used as the lookup key ("Left Shift" -> "left shift").
std::string NormaliseKeyName(std::string_view name);

// True when SDL knows the name (any letter case).
bool IsKnownKeyName(std::string_view name);

// The name SDL gives to a key code; empty for unknown codes.
std::string KeyNameFromCode(int sdlKeycode);

}  // namespace platform
