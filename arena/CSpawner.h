// A simple emitter at a fixed place: creates one template, drawn from its list, every pause
// seconds, heading along the spawner's local up axis. Campaign levels run their spawners;
// online the master client runs the scene's bonus and UFO spawners once the hazard
// scheduler switches them on; in other local play a spawner stays idle.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace platform {
template <class T>
class Fields;
}

namespace arena {

class CSpawner : public platform::Component {
  public:
    std::vector<std::string> prefabs;
    float pause = 5;
    bool setNormalAsteroidSpeed = false;
    bool ufoAttackPlayer = false;

    static void Reflect(platform::Fields<CSpawner>& f);

    void Start() override { StartSpawner(); }
    void StartSpawner();
    /// Creates one object now (online for both peers); returns it or null.
    platform::Object* SpawnOne();
    /// Checks the spawner's data once; reports what is wrong, naming the file and field, and
    /// drops missing templates. False when the spawner cannot run.
    bool CheckData();

  private:
    platform::Routine Spawn();
    bool checked_ = false;
    bool usable_ = true;
};

}  // namespace arena
