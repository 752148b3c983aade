// The match manager of the scenes where all players share one screen: "Fight2Local",
// "Fight4Local" (timed, decided by score) and "Fight2AI" (player 2 is the computer). When the
// scene starts it starts the local mode, creates one planet per player from the planet chosen
// in the settings store, and keeps them in battlePlanets in player order. In the four-player
// scene it runs the match clock, which ends the match once. One per scene (Instance).
#pragma once

#include <string>
#include <vector>

#include "battle/BattleServices.h"
#include "platform/core/Component.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {
class Text;
template <class T>
class Fields;
}  // namespace platform
namespace battle {
class BattlePlanet;
class TapZone;
}  // namespace battle

namespace flow {

class NetworkManager;

class GameManagerLocal2 : public platform::Component {
  public:
    platform::Ref<platform::Object> player1Pos;
    platform::Ref<platform::Object> player2Pos;
    platform::Ref<platform::Object> player3Pos;
    platform::Ref<platform::Object> player4Pos;
    std::vector<platform::Ref<battle::BattlePlanet>> battlePlanets;
    static inline platform::PerEngineRef<GameManagerLocal2> Instance;
    bool isAIChallenge = false;
    bool split4 = false;
    platform::Ref<platform::Text> timerDisplay;
    float roundTime = 11;
    bool _gameEnded = false;
    /// Scene data: each player's touch zone, in player order; the set-up points each at its
    /// player's planet.
    std::vector<platform::Ref<battle::TapZone>> tapZones;

    static void Reflect(platform::Fields<GameManagerLocal2>& f);

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    /// The live planets in player order.
    std::vector<battle::BattlePlanet*> Planets() const;
    /// The clock text: minutes ":" seconds with two digits (75.9 -> "1:15", 9.5 -> "0:09").
    static std::string FormatTime(float seconds);

  private:
    platform::Routine UpdateTimer();
    battle::BattlePlanet* CreatePlanet(int player, platform::Object* place);
    void SetSkin(battle::BattlePlanet* planet, int skinId);

    // The engine's local match while this is the instance.
    struct Links final : battle::LocalMatch {
        explicit Links(GameManagerLocal2& m) : gm(m) {}
        std::vector<battle::BattlePlanet*> LocalPlanets() override { return gm.Planets(); }
        GameManagerLocal2& gm;
    };
    Links links_{*this};
    void EndIfUnplayable(NetworkManager* nm);
    /// At a new player's first match: how each seat a person plays fires.
    void ShowFireHints();

    std::string unplayable_;  // why the match cannot be played; empty when it can
};

}  // namespace flow
