// The match manager of the online scene "Fight". When the scene starts it starts the online
// mode, announces this peer to the room with a buffered "ImInGame", turns the second
// player's view by 180 degrees, and once every peer of the room has announced itself creates
// this peer's own planet as a network object and sends its set-up. The planets by player id
// live in the engine's OnlineRoster (players[id - 1]). One per scene (instance).
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {
class Animator;
class Text;
template <class T>
class Fields;
}  // namespace platform
namespace battle {
class BattlePlanet;
class TapZone;
}  // namespace battle

namespace flow {

class GameManager : public platform::Component {
  public:
    platform::Ref<platform::Object> player1Pos, player2Pos;
    int playersInGame = 0;
    platform::Ref<platform::Object> namesCanvas;
    platform::Ref<platform::Text> name1Display, name2Display;
    platform::Ref<platform::Animator> battleAnounceAnimator;
    /// "CONNECTION LOST": shown while this peer, cut off, asks the room service how the match
    /// ended (OnlineSession::settling), so that the empty arena is not a dead screen.
    platform::Ref<platform::Object> cutNotice;
    /// Scene data: the touch zones of the master client's planet and of the other's; the
    /// one of this peer's own planet reads its touches.
    std::vector<platform::Ref<battle::TapZone>> tapZones;
    /// --autoplay: the computer gunner's spread (degrees) and pause between shots (seconds).
    float autoplayRange = 4;
    float autoplayCoolDown = 1;
    static inline platform::PerEngineRef<GameManager> instance;

    static void Reflect(platform::Fields<GameManager>& f);
    static void RegisterRpcs();

    void Awake() override;
    void Start() override;
    void Update() override;

    void ImInGame();
    void SpawnPlayer(platform::Vec3 position, float rotation, int layer);
    /// The planet of that player id, or null.
    battle::BattlePlanet* GetPlayer(int playerId) const;
    /// The planet whose object is playerObj, or null.
    battle::BattlePlanet* GetPlayer(const platform::Object* playerObj) const;
    /// This peer's own planet, once created.
    battle::BattlePlanet* OwnPlanet() const { return own_.get(); }

  private:
    platform::Routine WaitForPlayers();
    int roomPlayers_ = 0;
    bool spawned_ = false;
    std::vector<int> announced_;  // the players whose "ImInGame" came
    platform::Ref<battle::BattlePlanet> own_;
    platform::Ref<battle::BattlePlanet> othersLivesSet_;
};

}  // namespace flow
