/*
 * Binds the bar's fields to scene data keys; nothing is clamped here, since Fraction limits the
 * ratio when read.
 */
#include "platform/ui/Bar.h"

#include "platform/core/Reflect.h"

namespace platform {

void Bar::Reflect(Fields<Bar>& f) {
    f("value", &Bar::value);
    f("maxValue", &Bar::maxValue);
    f("fillColor", &Bar::fillColor);
    f("backColor", &Bar::backColor);
    f("frameColor", &Bar::frameColor);
    f("frameSprite", &Bar::frameSprite);
    f("fillSprite", &Bar::fillSprite);
}

}  // namespace platform
