// A picture (a shape from resources/Shapes) filling its RectTransform, tinted by color.
// fillAmount below 1 shows only the left part (horizontal fill), e.g. for bars. rotation turns
// the picture (not its children) about the element's pivot; taps follow the turned picture.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

template <class T>
class Fields;

class Image : public Component {
  public:
    std::string sprite;  // shape name; "" draws a rounded panel in color
    Color color{1, 1, 1, 1};
    float fillAmount = 1.0f;
    float cornerRadius = 12;  // panel corners when sprite is ""
    bool preserveAspect = false;
    bool raycastTarget = true;  // blocks touches from reaching the arena below
    float rotation = 0;         // degrees counter-clockwise on screen, about the pivot
    static void Reflect(Fields<Image>& f);
};

}  // namespace platform
