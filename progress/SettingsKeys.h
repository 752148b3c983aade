// Every key the game keeps in the engine's settings store, with the value a missing key
// stands for, and small typed helpers to read and write them. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/core/Storage.h"

namespace progress::settings {

/// An int key and the value it reads as when absent.
struct IntKey {
    const char* name;
    int whenAbsent;
};

/// A text key; absent means "not chosen yet" (callers keep their own default).
struct TextKey {
    const char* name;
};

/// Player 1's planet in local matches and the own planet online; planet selection of player 1.
inline constexpr IntKey kPlanetId{"PlanetId", 1};
/// Player 2's planet (also the computer's planet in the match against the computer).
inline constexpr IntKey kPlanetId2{"PlanetId2", 1};
inline constexpr IntKey kPlanetId3{"PlanetId3", 1};
inline constexpr IntKey kPlanetId4{"PlanetId4", 1};
/// The current planet of the selection that shows every planet.
inline constexpr IntKey kPlanetsUnlocked1{"PlanetsUnlocked1", 1};
/// The second planet-selection variant (ShieldManager2); not player 1's planet.
inline constexpr IntKey kPlanetId1{"PlanetId1", 1};
/// The planet carousel (PlanetSelectUI); note the lower-case "p" and the 0 when absent.
inline constexpr IntKey kPlanetCarousel{"planetId", 0};
/// The chosen skin id.
inline constexpr IntKey kSkin{"Skin", 1};
/// 1: the menu opens the skin screen, 0: the skill screen.
inline constexpr IntKey kSkinScreenActive{"SkinScreenActive", 1};
/// The player's nickname.
inline constexpr TextKey kNickName{"NickName"};
/// The chosen server region's alias.
inline constexpr TextKey kAlias{"Alias"};

inline int Get(IntKey key) { return platform::Settings().GetInt(key.name, key.whenAbsent); }
inline void Set(IntKey key, int value) { platform::Settings().SetInt(key.name, value); }

/// The stored text, or nothing when the key is absent.
inline std::optional<std::string> Get(TextKey key) {
    if (!platform::Settings().HasKey(key.name)) return std::nullopt;
    return platform::Settings().GetString(key.name);
}
inline void Set(TextKey key, const std::string& value) { platform::Settings().SetString(key.name, value); }

/// The planet key of local player 1 to 4 ("PlanetId", "PlanetId2", "PlanetId3", "PlanetId4");
/// any other number gives player 1's key.
inline constexpr IntKey PlayerPlanetKey(int player) {
    switch (player) {
        case 2:
            return kPlanetId2;
        case 3:
            return kPlanetId3;
        case 4:
            return kPlanetId4;
        default:
            return kPlanetId;
    }
}

}  // namespace progress::settings
