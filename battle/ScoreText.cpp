/*
 * Adds no fields of its own; ReflectCommon fills the whole table.
 */
#include "battle/ScoreText.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

namespace battle {

void ScoreText::Reflect(platform::Fields<ScoreText>& f) { ReflectCommon(f); }

}  // namespace battle
