// One catalogue skin: its id (the settings key "Skin" holds one), the planet picture (a shape
// name), its price in blue crystals and the weapon sockets it gives (0 to 3). Plain data.
#pragma once

#include <string>

namespace platform {
template <class T>
class Fields;
}

namespace progress {

struct SkinId {
    int id = 0;
    std::string sprite;
    int cost = 0;
    int sockets = 0;
    static void Reflect(platform::Fields<SkinId>& f);
};

}  // namespace progress
