// The hazard scheduler of a match scene: from the start of the match it releases an asteroid
// or a visitor from the arena's edge at a fixed pace, and a comet at another; the
// asteroid-attack bonus makes it hurry for ten seconds. Online it also switches on the
// scene's bonus spawners after two minutes and its UFO spawners just before the third.
//
// The pool weighs every asteroid path three times and every visitor path twice; at most one
// visitor of each kind is in the arena at a time, so a draw of a kind still alive is redone.
// Bad scene or catalogue data switches off only the feature it breaks, with a message that
// names the file and the field.
#pragma once

#include <string>
#include <vector>

#include "battle/BattleServices.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {
template <class T>
class Fields;
}

namespace arena {

class AsteroidManager : public platform::Component {
  public:
    static constexpr double kFightClockEnd = 180;
    static constexpr double kBonusSpawnersAt = 120;
    static constexpr double kUfoSpawnersAt = 178;
    static constexpr double kHurryTime = 10;
    /// Pause between hazards while the asteroid-attack bonus runs.
    static constexpr float kAttackPause = 0.4f;

    /// What a pool path releases, by case-sensitive substrings of the path.
    enum class Kind { Plain, Sputnik, Tesla, RickMorty, Shuttle };
    static Kind Classify(const std::string& path);

    /// The scene's scheduler on the current engine, or null.
    static AsteroidManager* Instance();

    std::vector<std::string> asteroidPrefabs1;
    std::vector<std::string> cometPrefabs;
    std::vector<platform::Ref<platform::Object>> asteroidSpawns;
    std::vector<platform::Ref<platform::Object>> cometSpawns;
    bool asteroidsActive = true;
    bool cometsActive = true;
    /// The one live visitor of each kind this scheduler released.
    platform::Ref<platform::Object> RickMorty;
    platform::Ref<platform::Object> Shuttle;
    platform::Ref<platform::Object> Sputnik;
    platform::Ref<platform::Object> Tesla;
    std::vector<platform::Ref<platform::Object>> bonusSpawners;
    std::vector<platform::Ref<platform::Object>> ufoSpawners;
    double _fightTimer = 0;
    platform::RoutineHandle pauseSwitch;
    float _initialAsteroidPause = 5;
    float _currentAsteroidPause = 5;

    static void Reflect(platform::Fields<AsteroidManager>& f);

    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    float PauseBetweenAsteroids() const { return _currentAsteroidPause; }
    /// A temporary change of the pace for ten seconds (the asteroid-attack bonus).
    void SetPauseBetweenAsteroids(float value);
    void ResetAsteroidsProc(float value);
    /// "ResetAsteroidsProc" as it arrives: only the master client may send it.
    void ResetAsteroidsProcOnline(float value);
    static void RegisterRpcs();

    /// The visitor slot of a kind; null for plain hazards.
    platform::Ref<platform::Object>* Slot(Kind k);
    /// Draws a pool path under the visitor rule; "" when nothing can be released.
    std::string DrawHazard(Kind* kind = nullptr);
    /// Releases one hazard now, at a random spawn point; returns it or null.
    platform::Object* ReleaseHazard();
    platform::Object* ReleaseComet();

  private:
    platform::Routine AsteroidsGo();
    platform::Routine CometsGo();
    platform::Routine ResetAsteroids(float value);
    void CheckData();
    float cometPause_ = 10;
    bool hazardsBroken_ = false;
    bool cometsBroken_ = false;

    // The engine's hazard scheduler for the battle while this one runs the scene.
    struct Links final : battle::Hazards {
        explicit Links(AsteroidManager& m) : am(m) {}
        void AsteroidAttack() override { am.SetPauseBetweenAsteroids(kAttackPause); }
        AsteroidManager& am;
    };
    Links links_{*this};
};

}  // namespace arena
