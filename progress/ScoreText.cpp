/*
 * Registers the score text's fields through ReflectCommon and adds none.
 */
#include "progress/ScoreText.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

namespace progress {

void ScoreText::Reflect(platform::Fields<ScoreText>& f) { ReflectCommon(f); }

}  // namespace progress
