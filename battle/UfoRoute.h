// The route points every planet carries: where a UFO that attacks this planet wanders, and
// where this planet's drone patrols (the drone starts at the first one). Both come from the
// planet template and hold at least one point each.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
template <class T>
class Fields;
}

namespace battle {

class UfoRoute : public platform::Component {
  public:
    std::vector<platform::Ref<platform::Object>> ufoRoutePoints;
    std::vector<platform::Ref<platform::Object>> botRoutePoints;

    static void Reflect(platform::Fields<UfoRoute>& f);
};

}  // namespace battle
