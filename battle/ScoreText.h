// The floating text of a score (four-player hits); behaves as FloatingText.
#pragma once

#include "battle/FloatingText.h"

namespace battle {

class ScoreText : public FloatingText {
  public:
    static void Reflect(platform::Fields<ScoreText>& f);
};

}  // namespace battle
