// What the battle needs from the rest of the game, as one small interface per owner. Each
// owner installs itself into its engine when it becomes the one in charge
// (platform::Install<I>(engine(), this)) and serves until it is destroyed; until then the
// interface's own answers hold: local play, nothing else there, nothing happens. So the
// battle runs on its own in tests, and every engine has its own. MatchContext.h reaches them.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "battle/SkillList.h"
#include "platform/core/Math.h"

namespace platform {
class Engine;
class Object;
}  // namespace platform

namespace battle {

class BattlePlanet;

/// The shared clips the battle plays (the sound manager's fields of the same names).
enum class BattleSound { PlanetShot, PlanetExplosion, HitShield, HitShieldIndestructible, ShortCircuit };

/// Resource paths the battle takes from the catalogue.
struct CataloguePaths {
    std::string minePrj;
    std::string rickMortyPrj;
    std::string sniperBonus;
    std::string shieldRespawnBonus;
    std::vector<std::string> goodBonuses;
    std::vector<std::string> badBonuses;
};

/// The game flow controller (flow::NetworkManager).
class MatchFlow {
  public:
    virtual ~MatchFlow() = default;
    /// The match is played on this device only.
    virtual bool IsLocal() const { return true; }
    /// A campaign level runs.
    virtual bool IsTraining() const { return false; }
    /// Online: this peer is the room's master client (joins with online play).
    virtual bool IsMasterClient() const { return false; }
    /// Remaining slow motion in real seconds.
    virtual float TimeSlowTimer() const { return 0.0f; }
    virtual void StopLocalGame() {}
    /// Online, on the master client: ends the match for every peer ("StopGame").
    virtual void StopOnlineGame() {}
    virtual void StopTraining(int isWin) {}
    virtual void UpdateLeader() {}
    /// Slow motion for everybody (the slow-time bonus).
    virtual void ManageSlowTime() {}
};

/// The local match manager (flow::GameManagerLocal2).
class LocalMatch {
  public:
    virtual ~LocalMatch() = default;
    /// The planets of the local match in player order.
    virtual std::vector<BattlePlanet*> LocalPlanets() { return {}; }
};

/// The saved skills and crystals (progress::SaveManager).
class SkillStore {
  public:
    virtual ~SkillStore() = default;
    /// The skills placed in this device's sockets.
    virtual SkillList SavedSkills() const { return {}; }
    /// One yellow crystal picked up: counted for the round and the menu, saved at once.
    virtual void AddYellowCrystal() {}
};

/// The catalogue with its effects and floating texts (progress::PrefabManager).
class Catalogue {
  public:
    virtual ~Catalogue() = default;
    virtual CataloguePaths Paths() const { return {}; }
    /// The sprite of a catalogue skin; unknown: "".
    virtual std::string SkinSprite(int skinId) const { return {}; }
    virtual void MakeBurst(platform::Vec3 pos, float rot, platform::Color clr, float size) {}
    virtual void MakeSparks(platform::Vec3 pos, platform::Color clr) {}
    /// A planet's death explosion (the blue or red template), recoloured in the owner's colour.
    virtual void MakePlanetExplosion(platform::Vec3 pos, float rot, bool blue, platform::Color color) {}
    /// Floating score text at `at`, drifting toward `player`.
    virtual void MakeScoreText(platform::Object* player, platform::Object* at, const std::string& txt,
                               platform::Color clr) {}
};

/// The shared clips (battle::SoundManager). Its own answers: the clip of the same name in
/// resources/Sounds, played directly.
class Sounds {
  public:
    virtual ~Sounds() = default;
    virtual std::string Clip(BattleSound s) const;
    /// Plays a clip on an object of its own, so it is not cut when its cause goes.
    virtual void PlaySeparate(platform::Engine& e, const std::string& clip);
};

/// The hazard scheduler (arena).
class Hazards {
  public:
    virtual ~Hazards() = default;
    /// The pause between asteroids becomes 0.4 s.
    virtual void AsteroidAttack() {}
};

/// The drone and absorber skills (arena).
class PlanetSkills {
  public:
    virtual ~PlanetSkills() = default;
    /// Gives a planet its drone and absorber.
    virtual void AssignSkills(BattlePlanet& p) {}
    /// The absorber's transit layer follows the planet's layer.
    virtual void SetAbsorberLayer(BattlePlanet& p, int layer) {}
    /// Switches the planet's absorber on (online on every peer, from "SkillEnableAbsorber").
    virtual void EnableAbsorber(BattlePlanet& p) {}
};

}  // namespace battle
