// The floating text of a bonus; behaves as FloatingText.
#pragma once

#include "progress/FloatingText.h"

namespace progress {

class BonusText : public FloatingText {
  public:
    static void Reflect(platform::Fields<BonusText>& f);
};

}  // namespace progress
