/*
 * Plays a campaign level: it checks a level description, builds the arena from it and counts kills
 * until the winning number is reached. Start takes the record chosen in the menu or on the command
 * line, copies its description into Level and has ReLoadLevel build it; a failure goes to Refuse
 * instead. Kills reach the counters through the connections made in Awake, and CheckWin ends the
 * match once, guarded by _ended. SaveLevel captures the arena into Level and a file in the data
 * folder, and LoadLevel rebuilds the arena from that file.
 */
#include "flow/TrainingManager.h"

#include <cmath>
#include <filesystem>

#include "arena/ArenaLinks.h"
#include "arena/BaseAsteroid.h"
#include "arena/CSpawner.h"
#include "battle/BattlePlanet.h"
#include "battle/FireHint.h"
#include "battle/NoviceGunner.h"
#include "battle/Shield.h"
#include "battle/TapZone.h"
#include "flow/GameOptions.h"
#include "flow/NetworkManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/core/Storage.h"
#include "platform/core/Template.h"
#include "platform/ui/Text.h"
#include "platform/view/SpriteRenderer.h"
#include "progress/PrefabManager.h"
#include "progress/SafeFile.h"
#include "progress/SaveManager.h"
#include "progress/StatManager.h"

namespace flow {

using battle::BattlePlanet;
using progress::LevelError;
using progress::LevelRecord;
using progress::saved::CampaignWinCriteria;

namespace {

platform::Quat ToQuat(const progress::saved::PQuaternion& q) { return {q.x, q.y, q.z, q.w}; }
progress::saved::PQuaternion FromQuat(const platform::Quat& q) { return {q.x, q.y, q.z, q.w}; }
platform::Vec3 ToVec(const progress::saved::PVector& v) { return {v.x, v.y, v.z}; }
progress::saved::PVector FromVec(const platform::Vec3& v) { return {v.x, v.y, v.z}; }

}  // namespace

void TrainingManager::Reflect(platform::Fields<TrainingManager>& f) {
    f("spawnerPrefab", &TrainingManager::spawnerPrefab);
    f("saveAsteroids", &TrainingManager::saveAsteroids);
    f("startsLevel", &TrainingManager::startsLevel);
    f("countCaption", &TrainingManager::countCaption);
    f("countCounter", &TrainingManager::countCounter);
    f("tapZone", &TrainingManager::tapZone);
}

std::string TrainingManager::LevelFilePath() { return platform::DataDir() + "/level1.ffr"; }

void TrainingManager::Awake() {
    platform::ClaimInstance(Instance, this);
    // Pickups, Teslas and planets report through KillReports, the arena through its links;
    // each connection ends with this manager.
    engine().Service<battle::KillReports>().Listen(Token(), [this](battle::Kill k) { OnKill(k); });
    auto& links = engine().Service<arena::ArenaLinks>();
    links.asteroidKilled.Connect(Token(), [this] { AsteroidKilled(); });
    links.ufoKilled.Connect(Token(), [this] { UfoKilled(); });
}

void TrainingManager::Start() {
    // With startsLevel off nothing is built here, but the kill connections made in Awake stay, and
    // SaveLevel and LoadLevel can still be called.
    if (!startsLevel) return;
    NetworkManager* nm = NetworkManager::Instance.get();
    if (nm) nm->StartTraining();
    // The level: the one the menu chose, else the one the command line names.
    std::shared_ptr<const LevelRecord> chosen = nm ? nm->currentCampaignLevel : nullptr;
    if (!chosen) {
        const GameOptions& opt = GameOptions::Of(engine());
        // Set before the loading that may throw, because Refuse passes it on to NetworkManager.
        _fromCommandLine = true;
        try {
            auto rec = std::make_shared<LevelRecord>(CommandLineLevel(
                opt.level, opt.levelFile, engine().Templates().ResourceDir(), engine().Config().dataDir));
            chosen = rec;
            // Kept on NetworkManager, so a later Start that still finds it there takes it as the
            // chosen level and does not read it again.
            if (nm) nm->currentCampaignLevel = rec;
        } catch (const LevelError& e) {
            Refuse(e.what());
            return;
        }
    }
    // A copy: the chosen record is shared and const, while SaveLevel and LoadLevel change Level.
    Level = chosen->_levelDescription;
    if (!ReLoadLevel()) {
        Refuse(_refused);
        return;
    }
    // Only these two criteria update the counter as kills come in, so only they switch the labels
    // on. A level with a winCount of 10 starts at "0/10".
    if (Level.criteria == CampaignWinCriteria::KillBonus ||
        Level.criteria == CampaignWinCriteria::KillAsteroid) {
        for (auto* label : {countCaption.get(), countCounter.get()})
            if (label) label->object()->SetActive(true);
        if (platform::Text* t = countCaption.get())
            t->text = Level.criteria == CampaignWinCriteria::KillBonus ? "Bonuses" : "Asteroids";
        ShowCounter(0);
    }
    if (progress::StatManager* sm = progress::StatManager::Instance.get()) sm->CampaignLevelPlayed(Level.id);
    // Until a first level is won, the person's planet says how it fires.
    progress::SaveManager* save = progress::SaveManager::Instance.get();
    if (save && save->completedCampaignLevels.empty())
        for (BattlePlanet* p : engine().FindAll<BattlePlanet>())
            if (!p->isBot && !p->autoGunner)
                battle::FireHint::Show(engine(), *p,
                                       battle::FireHint::Words(battle::FireHint::KeyName(p->layer - 5),
                                                               battle::FireHint::Zone::WholeScreen));
}

void TrainingManager::Refuse(const std::string& why) {
    // One message for the player; the match never starts and the menu reopens on the map.
    platform::LogError("campaign: " + why + "; the level is not played");
    // Makes CheckWin return early, so kills reported after a refusal cannot win a level that never
    // started.
    _ended = true;
    NetworkManager* nm = NetworkManager::Instance.get();
    if (nm) nm->RefuseTraining(why, _fromCommandLine);
}

// The first planet found with the flag is returned; the result is null when no planet carries it,
// so callers must test it.
platform::Object* TrainingManager::CampaignPlayer() const {
    for (BattlePlanet* p : engine().FindAll<BattlePlanet>())
        if (p->isCampaignPlayer) return p->object();
    return nullptr;
}

void TrainingManager::Clean() {
    // Objects in the arena only: the catalogue keeps its planet entries as inactive objects.
    for (BattlePlanet* p : engine().FindAll<BattlePlanet>(true))
        if (p->object()->ActiveInHierarchy()) engine().Destroy(p->object());
    for (battle::Shield* s : engine().FindAll<battle::Shield>(true))
        if (s->object()->ActiveInHierarchy()) engine().Destroy(s->object());
    // Spawners go whether active or not. ReLoadLevel switches some off through isActive, and
    // CaptureSpawners also collects inactive ones, so one left behind would be saved into the next
    // level.
    for (arena::CSpawner* s : engine().FindAll<arena::CSpawner>(true)) engine().Destroy(s->object());
}

// Builds the arena from Level. On false, _refused holds the reason, which Start hands to Refuse
// and LoadLevel writes to the log.
bool TrainingManager::ReLoadLevel() {
    _refused.clear();
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    platform::TemplateLibrary& templates = engine().Templates();
    progress::LevelWorld world;
    // These callbacks answer CheckLevel's questions about what exists. Without a PrefabManager the
    // planet and skin questions answer false. The planet loop below uses pm and the catalogue
    // entry untested, so it relies on CheckLevel refusing an id that hasPlanet denies.
    world.hasPlanet = [pm](int id) { return pm && pm->GetPlanetById(id) != nullptr; };
    world.hasSkin = [pm](int id) { return pm && pm->GetSkinById(id) != nullptr; };
    world.hasTemplate = [&templates](const std::string& path) { return templates.Exists(path); };
    // Has to come before Clean: a level refused here leaves the present arena standing.
    if (std::string fault = progress::CheckLevel(Level, world); !fault.empty()) {
        _refused = fault;
        return false;
    }
    Clean();

    const bool autoplay = GameOptions::Of(engine()).autoplay;
    bool zoneTaken = false;
    float humanSeat = 0;
    // The seat needs a pass of its own, because a computer's planet may come before the human's in
    // the list and still has to know the angle. The first human planet counts; with none the angle
    // stays 0.
    for (const PlanetDescription& d : Level.planets)
        if (d.isHuman) {
            humanSeat = ToQuat(d.rotation).AngleZ();
            break;
        }
    for (const PlanetDescription& d : Level.planets) {
        BattlePlanet* entry = pm->GetPlanetById(d.id);
        const platform::Quat rot = ToQuat(d.rotation);
        // Only the turn about Z reaches the object; any tilt in the saved rotation is dropped.
        platform::Object* o = engine().Instantiate(entry->prefabLocation, ToVec(d.position), rot.AngleZ());
        BattlePlanet* planet = o ? o->GetComponent<BattlePlanet>() : nullptr;
        if (!planet) {
            // An object that carries no BattlePlanet is removed, not left in the arena as a stray.
            if (o) engine().Destroy(o);
            _refused =
                "level \"" + Level.id + "\": planets: \"" + entry->prefabLocation + "\" made no planet";
            return false;
        }
        const progress::SkinId* skin = pm->GetSkinById(d.skinID);
        if (platform::Object* body = planet->planetBody.get())
            if (auto* sr = body->GetComponent<platform::SpriteRenderer>(); sr && skin)
                sr->sprite = skin->sprite;
        planet->skinId = d.skinID;
        // --autoplay: the computer aims and fires for the human's planet too, which stays the
        // human's for the level's rules.
        planet->isBot = !d.isHuman;
        // Only the human reads the level: the computer's crown and texts face the human's seat.
        planet->facesOpponentSeat = !d.isHuman;
        planet->readerSeat = humanSeat;
        // With --autoplay the human's planet has isBot false and autoGunner true, so rules that
        // ask for the human still find it, while Start shows it no fire hint.
        planet->autoGunner = autoplay && d.isHuman;
        // --novice: the person's planet plays like a new human (measuring a level's difficulty).
        if (d.isHuman && !autoplay && GameOptions::Of(engine()).novice)
            planet->object()->AddComponent<battle::NoviceGunner>();
        // The level's gunner values, health and layer are in place before InitializeLocally runs,
        // so whatever it derives from them starts from the level and not from the template.
        planet->gunner.autoCoolDown = d.autoCoolDown;
        planet->gunner.autoRange = d.autoRange;
        planet->isCampaignPlayer = d.isCampaignPlayer;
        planet->health.maxHealth = d.maxHealth;
        planet->SetLayer(d.layer);
        planet->InitializeLocally();
        planet->SetLifePanelPlanetImages(d.skinID);
        planet->FaceHudToReader();
        // There is one tap zone, and it goes to the first human planet in the list; a second human
        // planet is built but does not take the zone over.
        if (d.isHuman && !zoneTaken) {
            zoneTaken = true;
            if (battle::TapZone* z = tapZone.get()) z->battlePlanet = platform::MakeRef(planet);
        }
    }
    for (const SpawnerDescription& d : Level.spawners) {
        // Without a spawner template the level is still built, only without spawners.
        if (spawnerPrefab.empty()) break;
        platform::Object* o =
            engine().Instantiate(spawnerPrefab, ToVec(d.position), ToQuat(d.rotation).AngleZ());
        if (!o) continue;
        ApplySpawner(o, d);
        // Switched on or off last, so whatever the change of state triggers already finds the
        // level's pause and prefabs.
        o->SetActive(d.isActive);
    }
    for (const AsteroidDescription& d : Level.asteroids) {
        // A saved path may have the backslash form that AsteroidPrefabName builds, so it is
        // normalised before the template is looked up.
        platform::Object* o = engine().Instantiate(progress::NormalisedResourcePath(d.prefab),
                                                   ToVec(d.position), ToQuat(d.rotation).AngleZ());
        if (o) ApplyAsteroid(o, d);
    }
    return true;
}

void TrainingManager::ApplySpawner(platform::Object* o, const SpawnerDescription& d) {
    arena::CSpawner* sp = o->GetComponent<arena::CSpawner>();
    if (!sp) return;
    sp->pause = d.pause;
    // The level's list replaces the one that came with the template; without clearing, the spawner
    // would draw on both.
    sp->prefabs.clear();
    for (const std::string& p : d.prefabs) sp->prefabs.push_back(progress::NormalisedResourcePath(p));
    sp->setNormalAsteroidSpeed = d.setNormalAsteroidSpeed;
    sp->ufoAttackPlayer = d.ufoAttacksPlayer;
}

void TrainingManager::ApplyAsteroid(platform::Object* o, const AsteroidDescription& d) {
    if (arena::BaseAsteroid* a = o->GetComponent<arena::BaseAsteroid>()) a->isMoving = d.isMoving;
}

std::vector<TrainingManager::SpawnerDescription> TrainingManager::CaptureSpawners() const {
    std::vector<SpawnerDescription> out;
    for (arena::CSpawner* sp : engine().FindAll<arena::CSpawner>(true)) {
        platform::Object* o = sp->object();
        SpawnerDescription d;
        d.pause = sp->pause;
        d.prefabs = sp->prefabs;
        d.position = FromVec(o->Position());
        d.rotation = FromQuat(o->RotationQuat());
        d.setNormalAsteroidSpeed = sp->setNormalAsteroidSpeed;
        d.ufoAttacksPlayer = sp->ufoAttackPlayer;
        // The object's own flag, not its state in the hierarchy, because ReLoadLevel gives it back
        // through SetActive on the object itself.
        d.isActive = o->ActiveSelf();
        out.push_back(std::move(d));
    }
    return out;
}

// Turns an instance's name back into a template path by cutting "Clone" with the character before
// it and the one after it.
std::string TrainingManager::AsteroidPrefabName(const std::string& objectName) {
    std::string name = objectName;
    const size_t at = name.find("Clone");
    // For "AsteroidBig1(Clone)", at is 13, so 7 characters go from index 12 and "AsteroidBig1"
    // remains. The min limits the cut to what is left of a shorter name, and at > 0 keeps at - 1
    // from wrapping round when the name begins with "Clone".
    if (at != std::string::npos && at > 0) name.erase(at - 1, std::min<size_t>(7, name.size() - (at - 1)));
    return "Asteroids\\" + name;
}

std::string TrainingManager::CapturedPrefab(const std::string& objectName) const {
    std::string prefab = AsteroidPrefabName(objectName);
    platform::TemplateLibrary& templates = engine().Templates();
    if (templates.Exists(progress::NormalisedResourcePath(prefab))) return prefab;
    // Our asteroid templates live where the catalogue lists them ("Hazards/AsteroidBig1"), not
    // under "Asteroids": a capture that named a missing template could never be played back.
    const std::string bare = prefab.substr(prefab.find('\\') + 1);
    // "AsteroidBig1" matches "Hazards/AsteroidBig1" through the ending "/AsteroidBig1"; the slash
    // in the comparison keeps a longer name with the same ending from matching. The first match
    // counts, with asteroidPrefabs searched before smallAsteroids. If neither has it, the
    // "Asteroids\" name is returned as built.
    if (const progress::PrefabManager* pm = progress::PrefabManager::Instance.get())
        for (const auto* list : {&pm->asteroidPrefabs, &pm->smallAsteroids})
            for (const std::string& path : *list)
                if (path == bare || path.ends_with("/" + bare)) return path;
    return prefab;
}

std::vector<TrainingManager::AsteroidDescription> TrainingManager::CaptureAsteroids() const {
    std::vector<AsteroidDescription> out;
    for (arena::BaseAsteroid* a : engine().FindAll<arena::BaseAsteroid>()) {
        platform::Object* o = a->object();
        AsteroidDescription d;
        d.position = FromVec(o->Position());
        // Every capture turns each asteroid anew, so a level saved twice never looks the same.
        const float turn = static_cast<float>(engine().random().RangeInclusive(0, 359));
        d.rotation = FromQuat(o->RotationQuat() * platform::Quat::AboutZ(turn));
        d.prefab = CapturedPrefab(o->name);
        // Recorded as not moving even if the asteroid drifts at this moment; ApplyAsteroid hands
        // the false on when the level is built.
        d.isMoving = false;
        out.push_back(std::move(d));
    }
    return out;
}

bool TrainingManager::SaveLevel() {
    std::vector<PlanetDescription> planets;
    // The editor's planets stand switched off; the catalogue's entries lie outside the arena.
    for (BattlePlanet* p : engine().FindAll<BattlePlanet>(true)) {
        if (!p->object()->ActiveInHierarchy()) continue;
        PlanetDescription d;
        d.position = FromVec(p->object()->Position());
        d.rotation = FromQuat(p->object()->RotationQuat());
        // The reverse of what ReLoadLevel sets. autoGunner plays no part, so a human's planet that
        // the computer plays is still saved as human.
        d.isHuman = !p->isBot;
        d.id = p->id;
        d.skinID = p->skinId;
        d.layer = p->layer;
        d.autoCoolDown = p->gunner.autoCoolDown;
        d.autoRange = p->gunner.autoRange;
        d.isCampaignPlayer = p->isCampaignPlayer;
        d.maxHealth = p->health.maxHealth;
        planets.push_back(d);
    }
    std::vector<SpawnerDescription> spawners = CaptureSpawners();
    std::vector<AsteroidDescription> asteroids;
    // With saveAsteroids off the list stays empty, and the assignment below then removes the
    // asteroids that Level held before.
    if (saveAsteroids) asteroids = CaptureAsteroids();
    // Only the three lists are replaced; the id, the criteria and the winCount already in Level
    // are saved along with them. All captures are finished before the first list is overwritten.
    Level.planets = std::move(planets);
    Level.spawners = std::move(spawners);
    Level.asteroids = std::move(asteroids);
    // Written whole through a temporary file, so a shorter level leaves no old bytes behind.
    const bool ok = progress::SaveDataFile(LevelFilePath(), Level);
    // The record in memory takes the new level even when the file could not be written; the result
    // speaks only of the file.
    levelRecord->_levelDescription = Level;
    return ok;
}

bool TrainingManager::LoadLevel() {
    // The file is read into a copy, so a failed read leaves Level and the arena as they were.
    LevelDescription loaded = Level;
    if (!progress::LoadLevelFile(LevelFilePath(), loaded)) return false;
    // A level that cannot be played is refused before anything is torn down.
    LevelDescription before = std::move(Level);
    // ReLoadLevel works on Level itself, so the new description must be in place before it can be
    // checked. The old one is kept aside and put back on a refusal, so Level does not keep a
    // description that was refused.
    Level = std::move(loaded);
    if (!ReLoadLevel()) {
        platform::LogError("campaign: the level file " + LevelFilePath() +
                           " holds a level that cannot be played: " + _refused);
        Level = std::move(before);
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ kill counting

void TrainingManager::OnKill(battle::Kill k) {
    // Ufo and asteroid kills can also arrive through the arena links connected in Awake. Both
    // routes raise the same counter, so a single kill must be reported by one route only.
    switch (k) {
        case battle::Kill::Bot:
            BotKilled();
            break;
        case battle::Kill::Tesla:
            TeslaKilled();
            break;
        case battle::Kill::Ufo:
            UfoKilled();
            break;
        case battle::Kill::Asteroid:
            AsteroidKilled();
            break;
        case battle::Kill::Bonus:
            BonusKilled();
            break;
    }
}

void TrainingManager::CheckWin(CampaignWinCriteria c, int count) {
    // With a winCount of 3 the third matching kill wins, and a fourth finds _ended set. The test
    // runs only when a kill comes in, so even a winCount of 0 needs one matching kill.
    if (Level.criteria != c || count < Level.winCount || _ended) return;
    // A level ends once, even if two kills land in the same physics step.
    _ended = true;
    if (NetworkManager* nm = NetworkManager::Instance.get()) nm->StopTraining(1);
}

void TrainingManager::ShowCounter(int count) {
    if (platform::Text* t = countCounter.get())
        t->text = std::to_string(count) + "/" + std::to_string(Level.winCount);
}

void TrainingManager::BotKilled() {
    // Counted whatever the level asks for; CheckWin ignores the number unless the criteria match.
    ++botKilled;
    CheckWin(CampaignWinCriteria::KillBot, botKilled);
}

void TrainingManager::TeslaKilled() {
    ++teslaKilled;
    CheckWin(CampaignWinCriteria::KillTesla, teslaKilled);
}

void TrainingManager::UfoKilled() {
    ++ufoKilled;
    CheckWin(CampaignWinCriteria::KillUfo, ufoKilled);
}

void TrainingManager::AsteroidKilled() {
    ++asteroidKilled;
    // The kill is counted first, but the label belongs to the level's own criteria: without this
    // return, an asteroid shot in a bonus level would overwrite the bonus count on screen.
    if (Level.criteria != CampaignWinCriteria::KillAsteroid) return;
    ShowCounter(asteroidKilled);
    CheckWin(CampaignWinCriteria::KillAsteroid, asteroidKilled);
}

void TrainingManager::BonusKilled() {
    ++bonusKilled;
    if (Level.criteria != CampaignWinCriteria::KillBonus) return;
    ShowCounter(bonusKilled);
    CheckWin(CampaignWinCriteria::KillBonus, bonusKilled);
}

// ------------------------------------------------------------------ levels from outside

std::vector<LevelRecord> AllCampaignLevels(const std::string& resourceDir, const std::string& dataDir) {
    std::vector<LevelRecord> out;
    // Levels come out in the order of the campaign book. Nothing is caught here, so a level whose
    // loading throws ends the whole listing.
    for (const progress::CampaignDef& c : progress::LoadCampaignBook(resourceDir))
        for (const progress::MapLevel& m : c.levels)
            out.push_back(progress::LoadLevelAsset(m.asset, resourceDir, dataDir));
    return out;
}

LevelRecord CommandLineLevel(const std::string& levelId, const std::string& levelFile,
                             const std::string& resourceDir, const std::string& dataDir) {
    // A level file takes precedence: when both a file and an id are given, the id is not looked
    // at.
    if (!levelFile.empty()) {
        LevelRecord rec;
        rec.source = levelFile;
        if (!platform::FileExists(levelFile)) throw LevelError("level file " + levelFile + ": no such file");
        std::vector<uint8_t> bytes;
        // Start catches only LevelError, so other standard exceptions from reading or decoding are
        // turned into one, with the file's name in front for the message that Refuse passes on.
        try {
            bytes = progress::readWholeFile(levelFile, size_t{8} << 20);
            progress::DecodeLevelFile(bytes, rec._levelDescription);
        } catch (const LevelError& e) {
            throw LevelError("level file " + levelFile + ": " + e.what());
        } catch (const std::exception& e) {
            throw LevelError("level file " + levelFile + ": " + e.what());
        }
        return rec;
    }
    if (levelId.empty())
        throw LevelError(
            "no level chosen: pick one on the campaign map, or give --level ID or --level-file PATH");
    // The whole book is loaded before the first id is compared, so a broken level elsewhere can
    // stop this search too. Of two levels with the same id the first is returned, as a copy,
    // because the list is gone after the loop.
    for (LevelRecord& rec : AllCampaignLevels(resourceDir, dataDir))
        if (rec._levelDescription.id == levelId) return rec;
    throw LevelError("no campaign level has the id \"" + levelId + "\" (see --list-levels)");
}

}  // namespace flow
