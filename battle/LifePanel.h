// The lives display: one icon per life, shown while the life is left.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
template <class T>
class Fields;
}

namespace battle {

class LifePanel : public platform::Component {
  public:
    std::vector<platform::Ref<platform::Object>> lifes;
    static void Reflect(platform::Fields<LifePanel>& f);

    /// Icon i (from 0) shown when i < value.
    void SetLife(int value);
    /// Every icon shows the catalogue skin's picture.
    void SetPlanetImage(int id);
};

}  // namespace battle
