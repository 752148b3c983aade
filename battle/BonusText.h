// The floating text of a bonus; behaves as FloatingText.
#pragma once

#include "battle/FloatingText.h"

namespace battle {

class BonusText : public FloatingText {
  public:
    static void Reflect(platform::Fields<BonusText>& f);
};

}  // namespace battle
