// Each player's colour, for their shots, sparks and marks, so that everybody can tell whose
// shot is whose. Players are known by their physics layer (6 to 9 for players 1 to 4).
#pragma once

#include "platform/core/Math.h"

namespace battle {

/// Blue, orange, aqua and pale yellow for layers 6 to 9 (told apart by colour-blind players
/// too); white for any other layer.
platform::Color PlayerColor(int layer);

/// The seat's second cue beside its colour, a marker shape on its bars and shots: a circle,
/// triangle, square and diamond for layers 6 to 9 ("seat_circle" ... in resources/Shapes);
/// "" for any other layer.
const char* SeatMarker(int layer);

}  // namespace battle
