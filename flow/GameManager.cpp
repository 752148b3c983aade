#include "flow/GameManager.h"

#include <algorithm>

#include "battle/BattlePlanet.h"
#include "battle/NetCalls.h"
#include "battle/OnlineRoster.h"
#include "battle/TapZone.h"
#include "flow/GameOptions.h"
#include "flow/NetworkManager.h"
#include "flow/OnlineBot.h"
#include "flow/OnlineServices.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"
#include "platform/core/Storage.h"
#include "platform/net/Network.h"
#include "platform/ui/Text.h"
#include "platform/view/Animator.h"
#include "progress/PrefabManager.h"
#include "progress/SaveLinks.h"

namespace flow {

using battle::BattlePlanet;
namespace net = battle::net;

void GameManager::Reflect(platform::Fields<GameManager>& f) {
    f("player1Pos", &GameManager::player1Pos);
    f("player2Pos", &GameManager::player2Pos);
    f("namesCanvas", &GameManager::namesCanvas);
    f("name1Display", &GameManager::name1Display);
    f("name2Display", &GameManager::name2Display);
    f("battleAnounceAnimator", &GameManager::battleAnounceAnimator);
    f("cutNotice", &GameManager::cutNotice);
    f("tapZones", &GameManager::tapZones);
    f("autoplayRange", &GameManager::autoplayRange);
    f("autoplayCoolDown", &GameManager::autoplayCoolDown);
}

void GameManager::RegisterRpcs() {
    platform::net::RegisterRpc<GameManager>("ImInGame", &GameManager::ImInGame,
                                            platform::net::Sender::Anyone);
}

void GameManager::Awake() {
    NetworkManager* nm = NetworkManager::Instance.get();
    if (nm && nm->isOnlineBot) platform::Sound::Pause(engine(), true);  // the bot plays silently
    instance = platform::MakeRef(this);
}

void GameManager::Start() {
    NetworkManager* nm = NetworkManager::Instance.get();
    if (nm) nm->StartOnlineGame();
    progress::SaveLinks::FirstGameStarted(engine());
    net::Network& n = net::Net();
    roomPlayers_ = n.InRoom() ? n.PlayerCount() : 0;
    engine().Service<battle::OnlineRoster>().Reset(roomPlayers_);
    if (!n.InRoom() || roomPlayers_ < 2) {
        // "Fight" without a room (a lost connection during the load) or without the other
        // player (gone while this peer loaded): nothing can be played, and nobody would come.
        if (nm)
            nm->MatchNeverBegan(n.InRoom() ? "the other player left before the match began"
                                           : "not in a room");
        return;
    }
    if (roomPlayers_ != 2) {
        platform::LogWarning("online match: the room holds " + std::to_string(roomPlayers_) +
                             " players; a match needs two");
    }
    if (auto* v = object()->GetComponent<platform::net::NetworkView>()) {
        // The announcement of the match before (a rematch in the same room) is kept no longer.
        n.DropBufferedCalls(*v);
        n.Rpc(*v, "ImInGame", platform::net::RpcTarget::AllBuffered);
    }
    if (!n.IsMasterClient())
        if (platform::Camera* cam = platform::Camera::Main(engine())) cam->flipped = true;
    StartRoutine(WaitForPlayers());
}

void GameManager::ImInGame() {
    net::Network& n = net::Net();
    // Each peer announces itself once; a repeat (a modified peer) would let the planets be
    // made before everybody is in.
    const int sender = n.CallSender().actorNumber;
    if (std::find(announced_.begin(), announced_.end(), sender) != announced_.end()) {
        platform::LogWarning("network: dropped 'ImInGame' from player " + std::to_string(sender) +
                             ": already announced");
        return;
    }
    announced_.push_back(sender);
    playersInGame += 1;
    platform::LogInfo("online match: " + std::to_string(playersInGame) + " of " +
                      std::to_string(roomPlayers_) + " players in \"Fight\"");
    if (spawned_ || playersInGame != roomPlayers_) return;
    // Only the ids 1 and 2 have places; a later entrant watches nothing and plays nothing.
    const int me = n.LocalPlayer().actorNumber;
    if (me < 1 || me > roomPlayers_) {
        platform::LogWarning("online match: player " + std::to_string(me) + " has no place in this match");
        return;
    }
    spawned_ = true;
    platform::Object* place = n.IsMasterClient() ? player1Pos.get() : player2Pos.get();
    platform::Vec3 pos = place ? place->Position() : platform::Vec3{};
    float rot = place ? place->Rotation() : 0;
    SpawnPlayer(pos, rot, n.IsMasterClient() ? BattlePlanet::kMasterLayer : BattlePlanet::kOtherLayer);
}

void GameManager::SpawnPlayer(platform::Vec3 position, float rotation, int layer) {
    NetworkManager* nm = NetworkManager::Instance.get();
    OnlineBot* bot = nm && nm->isOnlineBot ? OnlineBot::Instance.get() : nullptr;
    int planetId = 1;
    if (bot) {
        bot->ChangeShield();
        planetId = bot->shieldId;
    } else {
        planetId = platform::Settings().GetInt("PlanetId", 1);
    }
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    BattlePlanet* entry = pm ? pm->GetPlanetById(planetId) : nullptr;
    if (!entry && pm) entry = pm->GetPlanetById(1);
    if (!entry) {
        platform::LogError("online match: no planet " + std::to_string(planetId) + " in the catalogue");
        return;
    }
    net::Network& n = net::Net();
    platform::Object* o = n.Instantiate(entry->prefabLocation, position, rotation);
    BattlePlanet* planet = o ? o->GetComponent<BattlePlanet>() : nullptr;
    if (!planet) {
        platform::LogError("online match: \"" + entry->prefabLocation + "\" made no planet");
        return;
    }
    own_ = platform::MakeRef(planet);
    const GameOptions& opt = GameOptions::Of(engine());
    if (opt.lives > 0) planet->health.maxHealth = planet->health.curHealth = opt.lives;
    // --autoplay: the computer times this peer's shots (the planet, its rewards and its
    // statistics stay the player's), with the scene's tuning so that such matches stay short.
    // The bot keeps the timing gunner's steady pace besides its aim along the gun: on a
    // planet whose shields drop only when it fires ("Dynamo"), aim alone fires so seldom
    // that a match against a steady opponent may never end.
    planet->autoGunner = opt.autoplay || bot;
    if (opt.autoplay && !bot) {
        planet->gunner.autoRange = autoplayRange;
        planet->gunner.autoCoolDown = autoplayCoolDown;
    }
    // The bot aims at what its gun sweeps over, with its identity's values.
    planet->isOnlineBot = bot != nullptr;
    if (bot) bot->ApplyTo(*planet);
    net::ToAll(o, "SetLayer", layer);
    n.Rpc(*o->GetComponent<platform::net::NetworkView>(), "Initialize", platform::net::RpcTarget::All,
          n.LocalPlayer());
    // The owner's set-up: its name (when it has one) and its skin.
    std::string name = bot ? bot->nick : platform::Settings().GetString("NickName");
    if (!name.empty()) net::ToAll(o, "SetPlayerName", name);
    int skin = bot ? bot->skinId : platform::Settings().GetInt("Skin", 1);
    net::ToAll(o, "SetSkin", skin);
    net::ToAll(o, "SetLifePanelPlanetImages", skin);
    progress::SaveLinks::ShieldSelectedOnline(engine(), planet->shortDescription);
    const std::size_t zone = n.IsMasterClient() ? 0 : 1;
    if (zone < tapZones.size())
        if (battle::TapZone* z = tapZones[zone].get()) z->battlePlanet = platform::MakeRef(planet);
}

void GameManager::Update() {
    if (platform::Object* notice = cutNotice.get()) {
        const bool settling = engine().Service<OnlineSession>().settling;
        if (notice->ActiveSelf() != settling) notice->SetActive(settling);
        // The names' announcement gives way to it.
        if (platform::Object* names = namesCanvas.get(); settling && names && names->ActiveSelf())
            names->SetActive(false);
    }
    // --lives shortens the match on both peers: the other player's planet gets the same
    // number of lives here as well, or a heal would count against another maximum than on
    // its owner's peer (and the peers would disagree on when it is out).
    const int lives = GameOptions::Of(engine()).lives;
    if (lives <= 0) return;
    for (BattlePlanet* p : engine().Service<battle::OnlineRoster>().Planets()) {
        if (p == own_.get() || p == othersLivesSet_.get()) continue;
        p->health.maxHealth = lives;
        othersLivesSet_ = platform::MakeRef(p);
    }
}

BattlePlanet* GameManager::GetPlayer(int playerId) const {
    return engine().Service<battle::OnlineRoster>().Get(playerId);
}

BattlePlanet* GameManager::GetPlayer(const platform::Object* playerObj) const {
    for (BattlePlanet* p : engine().Service<battle::OnlineRoster>().Planets())
        if (p->object() == playerObj) return p;
    return nullptr;
}

platform::Routine GameManager::WaitForPlayers() {
    // A peer that never announces itself (hung, or gone without a word yet) must not keep
    // this one in "Fight" for good; a slow load takes a few seconds.
    constexpr double kArrivalWait = 30;
    for (double waited = 0; playersInGame < 2; waited += 0.5) {
        if (waited >= kArrivalWait) {
            if (NetworkManager* nm = NetworkManager::Instance.get())
                nm->MatchNeverBegan("the other player never came into \"Fight\"");
            co_return;
        }
        co_await platform::WaitSeconds{0.5};
    }
    // The planets' names arrive right after their creation; give the other one a moment.
    co_await platform::WaitSeconds{0.5};
    for (BattlePlanet* p : engine().Service<battle::OnlineRoster>().Planets()) {
        platform::Text* label = p->IsMine() ? name2Display.get() : name1Display.get();
        if (label) label->text = p->playerName;
    }
    if (auto* c = namesCanvas.get()) c->SetActive(true);
    if (auto* a = battleAnounceAnimator.get()) a->Play("show");
    co_await platform::WaitSeconds{3};
    if (auto* c = namesCanvas.get()) c->SetActive(false);
}

}  // namespace flow
