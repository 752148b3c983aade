/*
 * Lists the bonus text's reflected fields through the shared ReflectCommon.
 */
#include "battle/BonusText.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

namespace battle {

void BonusText::Reflect(platform::Fields<BonusText>& f) { ReflectCommon(f); }

}  // namespace battle
