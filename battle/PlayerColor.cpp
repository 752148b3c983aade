#include "battle/PlayerColor.h"

namespace battle {

// Picked to stay apart (CIEDE2000 above 19) in normal vision and under simulated deuteranopia,
// protanopia and tritanopia, and bright on the dark arena (tests/battle/PlayerColorTest.cpp).
platform::Color PlayerColor(int layer) {
    switch (layer) {
        case 6:
            return {0.2f, 0.6f, 1.0f, 1.0f};
        case 7:
            return {1.0f, 0.45f, 0.2f, 1.0f};
        case 8:
            return {0.0f, 1.0f, 0.9f, 1.0f};
        case 9:
            return {1.0f, 1.0f, 0.6f, 1.0f};
        default:
            return platform::Color::White();
    }
}

const char* SeatMarker(int layer) {
    switch (layer) {
        case 6:
            return "seat_circle";
        case 7:
            return "seat_triangle";
        case 8:
            return "seat_square";
        case 9:
            return "seat_diamond";
        default:
            return "";
    }
}

}  // namespace battle
