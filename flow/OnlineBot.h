// The online bot's identity and rooms. Run with --online-bot, the game keeps a room named
// "112" + five capital letters open for searching players, plays its matches with the
// computer gunner under one of the identities in `bots` (names and aiming values are scene
// data), accepts every rematch and opens a new room when its opponent has gone. One
// persistent instance (Instance).
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"
#include "platform/net/NetworkListener.h"
#include "progress/StatManager.h"

namespace platform {
template <class T>
class Fields;
}
namespace battle {
class BattlePlanet;
}

namespace flow {

struct BotDescription {
    std::string name;
    float accuracy = 12;
    float preciseAccuracy = 5;
    float cooldown = 1;
    static void Reflect(platform::Fields<BotDescription>& f);
};

class OnlineBot : public platform::Component, public platform::net::NetworkListener {
  public:
    std::vector<BotDescription> bots;  // scene data
    BotDescription currentBot;
    int skinId = 9;
    int shieldId = 2;
    std::string nick = "OnlineBot";
    /// How far the bot's gunner looks along its gun (scene data): across the arena of "Fight"
    /// to the other planet.
    float aimRay = 7;
    static inline platform::PerEngineRef<OnlineBot> Instance;

    static void Reflect(platform::Fields<OnlineBot>& f);

    void Awake() override;
    void Start() override;

    void OnJoinedLobby() override;
    void OnJoinedRoom() override;
    void OnCreateRoomFailed(int code, const std::string& message) override;
    void OnDisconnected(platform::net::DisconnectCause cause, const std::string& reason) override;
    void OnPlayerEnteredRoom(const platform::net::NetPlayer& player) override;

    void StartRoom();
    void ChangeBot();
    void ChangeShield();
    /// The current identity's name and aiming values on the bot's planet.
    void ApplyTo(battle::BattlePlanet& planet) const;
    std::string AcceptRoomCode(const std::string& prefix) const;
    static std::string GenerateRoomCode();

  private:
    /// Tells this engine's statistics that it runs the bot, whose games count nothing.
    struct Run final : progress::BotRun {
        bool IsOnlineBotRun() const override { return true; }
    } run_;
    bool roomPending_ = false;
};

}  // namespace flow
