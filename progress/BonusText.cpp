/*
 * Passes BonusText's fields to ReflectCommon and adds none.
 */
#include "progress/BonusText.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

namespace progress {

void BonusText::Reflect(platform::Fields<BonusText>& f) { ReflectCommon(f); }

}  // namespace progress
