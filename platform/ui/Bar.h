// A bar (health, energy): a frame with a fill from 0 to maxValue, left to right.
#pragma once

#include <algorithm>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

template <class T>
class Fields;

class Bar : public Component {
  public:
    float value = 100;
    float maxValue = 100;
    Color fillColor{0.2f, 0.9f, 0.4f, 1};
    Color backColor{0, 0, 0, 0.55f};
    Color frameColor{1, 1, 1, 0.8f};
    /// Optional shapes for the frame (drawn under the fill) and the fill; "" draws rounded bars.
    std::string frameSprite;
    std::string fillSprite;
    static void Reflect(Fields<Bar>& f);
    float Fraction() const { return maxValue > 0 ? std::max(0.0f, std::min(1.0f, value / maxValue)) : 0.0f; }
};

}  // namespace platform
