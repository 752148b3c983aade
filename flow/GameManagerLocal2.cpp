/*
 * Sets up and runs a match whose players share one screen. Start first tells the NetworkManager
 * the mode, then makes each seat's planet through CreatePlanet, configures it and adds it to
 * battlePlanets in player order. Two planets stay at their places, while four are moved to the
 * view's corners and play against a clock that FixedUpdate counts down and UpdateTimer displays.
 * The first reason why the match cannot be played is kept in unplayable_, and EndIfUnplayable acts
 * on it as the last step of Start.
 */
#include "flow/GameManagerLocal2.h"

#include <cstdio>

#include "battle/BattlePlanet.h"
#include "battle/FireHint.h"
#include "battle/NoviceGunner.h"
#include "battle/TapZone.h"
#include "flow/GameOptions.h"
#include "flow/NetworkManager.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Installed.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Storage.h"
#include "platform/core/Template.h"
#include "platform/ui/Text.h"
#include "platform/view/SpriteRenderer.h"
#include "progress/PrefabManager.h"
#include "progress/SaveLinks.h"
#include "progress/StatManager.h"

namespace flow {

using battle::BattlePlanet;
using progress::SaveLinks;

namespace {

// With --autoplay the computer plays a person's seat as a steady demo player: the planet's
// opponent tuning (easy first opponents) would make computer-vs-computer matches drag on.
void AimAsDemoPlayer(BattlePlanet& p) {
    // Zero spread is accepted here, but a pause must be above zero; otherwise the gunner keeps its
    // own value.
    if (p.gunner.autoplayRange >= 0) p.gunner.autoRange = p.gunner.autoplayRange;
    if (p.gunner.autoplayCoolDown > 0) p.gunner.autoCoolDown = p.gunner.autoplayCoolDown;
}

// The computer's planet in the match against the computer wears its own segments where the
// planet names them (one per slot), so that an opponent is tuned apart from the same planet
// in a player's hands.
void WearOpponentShields(BattlePlanet& p) {
    if (p.opponentShieldPrefabs.empty()) return;
    // Shields are paired with slots, so a list of another length is refused whole: 3 opponent
    // shields for 4 slots leave all 4 of the planet's own.
    if (p.opponentShieldPrefabs.size() != p.shieldPrefabs.size()) {
        platform::LogWarningOnce(
            "planet \"" + p.shortDescription + "\": " + std::to_string(p.opponentShieldPrefabs.size()) +
            " opponent shields for " + std::to_string(p.shieldPrefabs.size()) + " slots; using its own");
        return;
    }
    p.shieldPrefabs = p.opponentShieldPrefabs;
}

// player counts from 1 and must be 1 to 4, since it is not checked here; both loops in Start keep
// to that.
const char* PlanetKey(int player) {
    static const char* keys[] = {"PlanetId", "PlanetId2", "PlanetId3", "PlanetId4"};
    return keys[player - 1];
}

/// Four-player corners as fractions of the half view width and height.
constexpr float kCornerX = 0.73f, kCornerY = 0.86f;
// In player order, counter-clockwise from the bottom left. SeatName in NetworkManager.cpp names
// the seats in the same order, so change both together.
const float kCorners[4][2] = {
    {-kCornerX, -kCornerY}, {kCornerX, -kCornerY}, {kCornerX, kCornerY}, {-kCornerX, kCornerY}};

}  // namespace

void GameManagerLocal2::Reflect(platform::Fields<GameManagerLocal2>& f) {
    f("player1Pos", &GameManagerLocal2::player1Pos);
    f("player2Pos", &GameManagerLocal2::player2Pos);
    f("player3Pos", &GameManagerLocal2::player3Pos);
    f("player4Pos", &GameManagerLocal2::player4Pos);
    f("isAIChallenge", &GameManagerLocal2::isAIChallenge);
    f("split4", &GameManagerLocal2::split4);
    f("timerDisplay", &GameManagerLocal2::timerDisplay);
    f("roundTime", &GameManagerLocal2::roundTime);
    f("tapZones", &GameManagerLocal2::tapZones);
}

void GameManagerLocal2::Awake() {
    // Only the manager that gets the claim offers its planets as the engine's local match.
    if (platform::ClaimInstance(Instance, this))
        platform::Install<battle::LocalMatch>(engine(), static_cast<battle::LocalMatch*>(&links_), Token());
}

// Planets that are gone are skipped, so an index equals player - 1 only while every earlier planet
// was made and still exists.
std::vector<BattlePlanet*> GameManagerLocal2::Planets() const {
    std::vector<BattlePlanet*> out;
    for (auto& p : battlePlanets)
        if (BattlePlanet* b = p.get()) out.push_back(b);
    return out;
}

// Returns null after logging when no planet can be made, so callers must check. The catalogue
// entry only supplies the prefab location; the planet that plays is a new object.
BattlePlanet* GameManagerLocal2::CreatePlanet(int player, platform::Object* place) {
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    if (!pm) {
        platform::LogError("local match: no catalogue (PrefabManager) in the scene");
        return nullptr;
    }
    int id = platform::Settings().GetInt(PlanetKey(player), 1);
    BattlePlanet* entry = pm->GetPlanetById(id);
    if (!entry) {
        platform::LogWarningOnce("local match: planet id " + std::to_string(id) +
                                 " is not in the catalogue; using 1");
        // An unknown id falls back to planet 1 for this match; the stored choice is left as it is.
        entry = pm->GetPlanetById(1);
    }
    if (!entry) {
        platform::LogError("local match: the catalogue has no planet 1");
        return nullptr;
    }
    platform::Vec3 pos = place ? place->Position() : platform::Vec3{};
    float rot = place ? place->Rotation() : 0;
    platform::Object* o = engine().Instantiate(entry->prefabLocation, pos, rot);
    BattlePlanet* planet = o ? o->GetComponent<BattlePlanet>() : nullptr;
    if (!planet) {
        platform::LogError("local match: \"" + entry->prefabLocation + "\" made no planet");
        // An object without a BattlePlanet is of no use to the match and must not stay in the
        // scene.
        if (o) engine().Destroy(o);
        return nullptr;
    }
    planet->localSeat = player;
    std::size_t zone = static_cast<std::size_t>(player - 1);
    // A scene may list fewer zones than players; a seat without one still gets its planet.
    if (zone < tapZones.size())
        if (battle::TapZone* z = tapZones[zone].get()) z->battlePlanet = platform::MakeRef(planet);
    return planet;
}

void GameManagerLocal2::SetSkin(BattlePlanet* planet, int skinId) {
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    const progress::SkinId* skin = pm ? pm->GetSkinById(skinId) : nullptr;
    // With an unknown skin the body keeps its sprite, though the life panel is still given the id.
    if (platform::Object* body = planet->planetBody.get())
        if (auto* sr = body->GetComponent<platform::SpriteRenderer>(); sr && skin) sr->sprite = skin->sprite;
    planet->SetLifePanelPlanetImages(skinId);
}

void GameManagerLocal2::Start() {
    SaveLinks::FirstGameStarted(engine());
    NetworkManager* nm = NetworkManager::Instance.get();
    // This must come before EndIfUnplayable: the NetworkManager outlives scenes, and its fresh
    // start clears the stopped flag of the last match. With that flag still set, AbortLocalMatch
    // and StopLocalGame would return at once.
    if (nm) {
        if (isAIChallenge)
            nm->StartLocalAIGame();
        else
            nm->StartLocalGame();
    }
    // --autoplay: the computer aims and fires for every human planet (demos and whole-match
    // tests); rewards, unlocks and statistics stay the humans'.
    bool autoplay = GameOptions::Of(engine()).autoplay;
    int playerSkin = platform::Settings().GetInt("Skin", 1);

    if (!split4) {
        platform::Object* places[2] = {player1Pos.get(), player2Pos.get()};
        for (int player = 1; player <= 2; ++player) {
            BattlePlanet* p = CreatePlanet(player, places[player - 1]);
            if (!p) {
                // Only the first failure is kept as the reason; the remaining seats are still set
                // up.
                if (unplayable_.empty())
                    unplayable_ = "player " + std::to_string(player) + "'s planet cannot be made";
                continue;
            }
            // Players 1 to 4 get layers 6 to 9. ShowFireHints subtracts the same 5 to get the
            // player back, so the two must agree.
            p->SetLayer(5 + player);
            // Set before the lines below, which choose the gunner and the shields by it.
            p->isBot = player == 2 && isAIChallenge;
            p->autoGunner = autoplay && !p->isBot;
            if (p->autoGunner) AimAsDemoPlayer(*p);
            if (p->isBot) WearOpponentShields(*p);
            // The computer sits nowhere: its crown and texts face the human at the bottom.
            p->facesOpponentSeat = player == 2 && isAIChallenge;
            if (player == 1 && isAIChallenge && GameOptions::Of(engine()).novice && !autoplay)
                p->object()->AddComponent<battle::NoviceGunner>();
            p->InitializeLocally();
            SetSkin(p, player == 1 ? playerSkin : 2);
            // battlePlanets[0] is the human here, as player 1 is added first. If that planet could
            // not be made the list is still empty and readerSeat keeps its value.
            if (p->facesOpponentSeat && !battlePlanets.empty())
                if (BattlePlanet* human = battlePlanets[0].get()) p->readerSeat = human->object()->Rotation();
            p->FaceHudToReader();
            battlePlanets.push_back(platform::MakeRef(p));
            if (player == 1) SaveLinks::ShieldSelectedOnline(engine(), p->shortDescription);
        }
        SaveLinks::SetStartScreen(engine(), progress::StartScreen::Split2Mode);
        // Index 1 exists only when both planets were made.
        if (battlePlanets.size() > 1)
            if (BattlePlanet* p2 = battlePlanets[1].get())
                SaveLinks::ShieldSelectedOnline(engine(), p2->shortDescription);
        ShowFireHints();
        EndIfUnplayable(nm);
        return;
    }

    platform::Object* places[4] = {player1Pos.get(), player2Pos.get(), player3Pos.get(), player4Pos.get()};
    platform::Camera* cam = platform::Camera::Main(engine());
    // Half the view's height; without a camera 8 is used, which gives a half width of 8 * 540 /
    // 960 = 4.5.
    float h = cam ? cam->orthographicSize : 8.0f;
    float w = h * (cam ? cam->aspect : 540.0f / 960.0f);
    float depth = object()->Position().z;
    for (int player = 1; player <= 4; ++player) {
        BattlePlanet* p = CreatePlanet(player, places[player - 1]);
        if (!p) {
            if (unplayable_.empty())
                unplayable_ = "player " + std::to_string(player) + "'s planet cannot be made";
            continue;
        }
        // Replaces the position of the scene's place, so only its rotation still counts. With the
        // fallback view player 1 lands at x = -0.73 * 4.5 = -3.285, y = -0.86 * 8 = -6.88.
        p->object()->SetPosition({kCorners[player - 1][0] * w, kCorners[player - 1][1] * h, depth});
        p->SetLayer(5 + player);
        // Makes PickWinner and UpdateLeader compare scores instead of lives.
        p->scoreMode = true;
        p->autoGunner = autoplay;
        if (p->autoGunner) AimAsDemoPlayer(*p);
        p->InitializeLocally();
        // Bars, lives and score beside the planet, on the side toward the screen's middle.
        const float toMiddle = -p->object()->Position().x * p->object()->Right().x;
        // Only the sign matters: at x = -3.285 an unturned planet (right = 1) gives 3.285 and side
        // 1, while one turned by 180 degrees (right = -1) gives side -1.
        p->ArrangeHudBeside(toMiddle >= 0 ? 1.0f : -1.0f);
        SetSkin(p, player == 1 ? playerSkin : player);
        battlePlanets.push_back(platform::MakeRef(p));
    }
    StartRoutine(UpdateTimer());
    SaveLinks::SetStartScreen(engine(), progress::StartScreen::Split4Mode);
    ShowFireHints();
    EndIfUnplayable(nm);
}

void GameManagerLocal2::ShowFireHints() {
    progress::StatManager* sm = progress::StatManager::Instance.get();
    // Without a StatManager nobody can be known as new, so no hints appear.
    if (!sm || sm->GamesPlayed() > 0) return;
    for (BattlePlanet* p : Planets()) {
        if (p->isBot || p->autoGunner) continue;
        // Against the computer the one person's zone is the whole screen.
        using Zone = battle::FireHint::Zone;
        const Zone zone = split4 ? Zone::Corner : isAIChallenge ? Zone::WholeScreen : Zone::Side;
        battle::FireHint::Show(engine(), *p,
                               battle::FireHint::Words(battle::FireHint::KeyName(p->layer - 5), zone));
    }
}

void GameManagerLocal2::EndIfUnplayable(NetworkManager* nm) {
    // Without every planet, or with a shot that cannot be made, nobody can lose: the match
    // would never end.
    for (BattlePlanet* p : Planets()) {
        // A planet that could not be made is reported ahead of any shot problem.
        if (!unplayable_.empty()) break;
        std::string error;
        if (!engine().Templates().CanBuild(p->projectile, &error))
            unplayable_ = "the shot of planet \"" + p->shortDescription + "\" cannot be made (" + error + ")";
    }
    if (unplayable_.empty()) return;
    // Aborting returns to the lobby with the reason; with no NetworkManager it is only logged.
    if (nm)
        nm->AbortLocalMatch(unplayable_);
    else
        platform::LogError("local match: " + unplayable_);
}

void GameManagerLocal2::FixedUpdate() {
    if (!split4) return;
    roundTime -= static_cast<float>(engine().FixedDeltaTime());
    if (roundTime <= 0 && !_gameEnded) {
        // The clock keeps falling below zero, so this flag is what limits the stop to one call.
        _gameEnded = true;
        if (NetworkManager* nm = NetworkManager::Instance.get()) nm->StopLocalGame();
    }
}

std::string GameManagerLocal2::FormatTime(float seconds) {
    // After the end the clock runs on below zero; the display stays at 0:00.
    if (seconds < 0) seconds = 0;
    // Both parts are cut, not rounded, so 119.9 gives 1 and 59 and the seconds never reach 60.
    int minutes = static_cast<int>(seconds / 60);
    int secs = static_cast<int>(seconds) % 60;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", minutes, secs);
    return buf;
}

platform::Routine GameManagerLocal2::UpdateTimer() {
    // Display only: the text is refreshed once a second and may trail roundTime, which FixedUpdate
    // alone lowers.
    while (split4) {
        if (platform::Text* t = timerDisplay.get()) t->text = FormatTime(roundTime);
        co_await platform::WaitSeconds{1};
    }
}

}  // namespace flow
