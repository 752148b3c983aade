#include "flow/OnlineBot.h"

#include "battle/BattlePlanet.h"
#include "flow/NetworkManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Installed.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"
#include "platform/net/Network.h"

namespace flow {

void BotDescription::Reflect(platform::Fields<BotDescription>& f) {
    f("name", &BotDescription::name);
    f("accuracy", &BotDescription::accuracy);
    f("preciseAccuracy", &BotDescription::preciseAccuracy);
    f("cooldown", &BotDescription::cooldown);
}

void OnlineBot::Reflect(platform::Fields<OnlineBot>& f) {
    f("bots", &OnlineBot::bots);
    f("skinId", &OnlineBot::skinId);
    f("shieldId", &OnlineBot::shieldId);
    f("nick", &OnlineBot::nick);
    f("aimRay", &OnlineBot::aimRay);
}

void OnlineBot::Awake() {
    platform::Sound::Pause(engine(), true);  // the bot plays silently
    if (!platform::ClaimInstance(Instance, this)) return;
    // Before the statistics start: the bot neither reads nor writes the player's file.
    platform::Install<progress::BotRun>(engine(), static_cast<progress::BotRun*>(&run_), Token());
    object()->DontDestroyOnLoad();
    engine().Service<platform::net::Network>().AddListener(Token(), *this);
}

void OnlineBot::Start() {
    // The bot's first scene only switches bot mode on; the menu is where it waits.
    if (Instance.get() == this && engine().SceneName() == "OnlineBot")
        if (NetworkManager* nm = NetworkManager::Instance.get()) nm->ChangeScene("Lobby");
}

void OnlineBot::OnJoinedLobby() {
    auto& n = engine().Service<platform::net::Network>();
    // The lobby can be reported again while the room asked for is still on its way.
    if (!n.InRoom() && !roomPending_) StartRoom();
}

void OnlineBot::OnJoinedRoom() { roomPending_ = false; }

void OnlineBot::OnCreateRoomFailed(int code, const std::string& message) { roomPending_ = false; }

void OnlineBot::OnDisconnected(platform::net::DisconnectCause cause, const std::string& reason) {
    roomPending_ = false;
}

void OnlineBot::StartRoom() {
    ChangeBot();
    std::string name = AcceptRoomCode("112");
    if (NetworkManager* nm = NetworkManager::Instance.get()) {
        // Set before CreateRoom, so an outcome reported from inside that call can still clear it.
        // Joining, failing and disconnecting all reset it; otherwise OnJoinedLobby would never ask
        // for a room again.
        roomPending_ = true;
        nm->CreateRoom(name, 2, 0);
        nm->inLobby = false;
    }
    platform::LogInfo("online bot: waiting in room " + name + " as " + nick);
}

void OnlineBot::OnPlayerEnteredRoom(const platform::net::NetPlayer& player) {
    ChangeBot();
    shieldId = platform::Random::RangeInclusive(1, 9);
    // The menu's own handler sends the same call on the master client; one is enough.
}

void OnlineBot::ChangeBot() {
    if (bots.empty()) {
        platform::LogWarningOnce("online bot: no bot identities; playing as " + nick);
        return;
    }
    // The upper bound is inclusive, hence size minus one: three identities give index 0, 1 or 2.
    // The same identity may be drawn twice running.
    currentBot = bots[static_cast<std::size_t>(
        platform::Random::RangeInclusive(0, static_cast<int>(bots.size()) - 1))];
    nick = currentBot.name;
}

void OnlineBot::ChangeShield() { shieldId = platform::Random::RangeInclusive(1, 9); }

void OnlineBot::ApplyTo(battle::BattlePlanet& planet) const {
    planet.gunner.obAimRay = aimRay;
    // Without identities the planet takes only the aim ray and keeps its own name and gunner
    // values.
    if (bots.empty()) return;
    planet.SetOBValues(currentBot.accuracy, currentBot.cooldown, currentBot.preciseAccuracy);
    // Its steady shots keep the identity's spread and pause.
    planet.gunner.autoRange = currentBot.accuracy;
    planet.gunner.autoCoolDown = currentBot.cooldown;
    planet.playerName = currentBot.name;
}

std::string OnlineBot::GenerateRoomCode() { return flow::GenerateRoomCode(); }

std::string OnlineBot::AcceptRoomCode(const std::string& prefix) const {
    return flow::AcceptRoomCode(prefix);
}

}  // namespace flow
