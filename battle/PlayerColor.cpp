/*
 * Picks a fixed, fully opaque colour by physics layer, with a default so that an unexpected layer
 * still gets a visible one.
 */
#include "battle/PlayerColor.h"

namespace battle {

platform::Color PlayerColor(int layer) {
    switch (layer) {
        case 6:
            return {0.35f, 0.75f, 1.0f, 1.0f};
        case 7:
            return {1.0f, 0.5f, 0.28f, 1.0f};
        case 8:
            return {0.88f, 0.5f, 1.0f, 1.0f};
        case 9:
            return {0.45f, 1.0f, 0.45f, 1.0f};
        default:
            return platform::Color::White();
    }
}

}  // namespace battle
