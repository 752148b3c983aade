// The floating text of a score (four-player hits); behaves as FloatingText.
#pragma once

#include "progress/FloatingText.h"

namespace progress {

class ScoreText : public FloatingText {
  public:
    static void Reflect(platform::Fields<ScoreText>& f);
};

}  // namespace progress
