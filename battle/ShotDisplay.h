// A row of shot markers: the first `value` are shown.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
template <class T>
class Fields;
}

namespace battle {

class ShotDisplay : public platform::Component {
  public:
    std::vector<platform::Ref<platform::Object>> shots;
    static void Reflect(platform::Fields<ShotDisplay>& f);
    void UpdateDisplay(int value);
};

}  // namespace battle
