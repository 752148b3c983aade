#pragma once
// The fire keys of players 1 to 4 on a shared keyboard (and a controller), at most four each,
// loaded from JSON:
//   { "players": [ { "player": 1, "keys": ["Space", "S"] }, ... ] }
// Key names as SDL_GetKeyName spells them, any letter case. A key may belong
// to one player only. Bad files throw InputDataError naming file and field.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class KeyBindings {
  public:
    static constexpr int kMaxPlayers = 4;
    static constexpr int kMaxKeysPerPlayer = 4;

    // No keys for anyone.
    KeyBindings() = default;
    // The defaults shipped in resources/Input/Keys.json.
    static KeyBindings Defaults();
    static KeyBindings Load(const std::string& path);
    // `source` names the text in error messages.
    static KeyBindings Parse(std::string_view jsonText, const std::string& source);

    // Names as written in the data; empty for players outside 1..4.
    const std::vector<std::string>& Keys(int player) const;
    // Case-insensitive.
    bool IsFireKey(int player, std::string_view keyName) const;

  private:
    std::array<std::vector<std::string>, kMaxPlayers> keys_{};
};

}  // namespace platform
