// The second planet-list variant: a ShieldManager with an Instance of its own that
// starts from "PlanetId1" and writes its choice back to "PlanetId1" when it is disabled or
// destroyed (while scrolling it stores the key of its playerIndex like any list).
#pragma once

#include "menu/ShieldManager.h"

namespace menu {

class ShieldManager2 : public ShieldManager {
  public:
    static inline platform::PerEngineRef<ShieldManager2> Instance;

    static void Reflect(platform::Fields<ShieldManager2>& f);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace menu
