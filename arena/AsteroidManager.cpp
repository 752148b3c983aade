/*
 * Releases hazards and comets at a pace, and only on the peer with authority. Awake fills a
 * weighted pool from the catalogue, CheckData prunes it and marks broken features, and two endless
 * routines then wait, draw a path and create the object at a random spawn point. DrawHazard and
 * ReleaseHazard share the visitor slots, which keep a second visitor of a kind out while the first
 * is there. A pace change runs as its own routine that swaps the current pause and later restores
 * the initial one, while FixedUpdate keeps a separate online clock for the sleeping spawners.
 */
#include "arena/AsteroidManager.h"

#include <algorithm>

#include "arena/ArenaLinks.h"
#include "arena/ArenaNet.h"
#include "arena/CSpawner.h"
#include "battle/MatchContext.h"
#include "battle/NetCalls.h"
#include "platform/core/Engine.h"
#include "platform/core/Installed.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/core/Template.h"

namespace arena {

using battle::MatchContext;
using platform::Object;

// The strings are the field names in the scene data, so renaming one breaks its link to existing
// scenes. Pauses, visitor slots and the clock are left out because they are set at run time.
void AsteroidManager::Reflect(platform::Fields<AsteroidManager>& f) {
    f("asteroidPrefabs1", &AsteroidManager::asteroidPrefabs1);
    f("cometPrefabs", &AsteroidManager::cometPrefabs);
    f("asteroidSpawns", &AsteroidManager::asteroidSpawns);
    f("cometSpawns", &AsteroidManager::cometSpawns);
    f("asteroidsActive", &AsteroidManager::asteroidsActive);
    f("cometsActive", &AsteroidManager::cometsActive);
    f("bonusSpawners", &AsteroidManager::bonusSpawners);
    f("ufoSpawners", &AsteroidManager::ufoSpawners);
}

// Depends on Awake having registered the scheduler in ArenaLinks. Callers must expect null, both
// without a current engine and in a scene that has no scheduler.
AsteroidManager* AsteroidManager::Instance() {
    if (!platform::Engine::HasCurrent()) return nullptr;
    return platform::Engine::Current().Service<ArenaLinks>().asteroidManager.get();
}

// The first match wins, so the order of the tests matters for a path that holds two of the words.
// A path with "tesla" in lower case is Plain, which also means that its number in the arena is not
// limited.
AsteroidManager::Kind AsteroidManager::Classify(const std::string& path) {
    // Case-sensitive on purpose: the catalogue's visitor paths are spelt this way.
    if (path.find("sputnik") != std::string::npos) return Kind::Sputnik;
    if (path.find("Tesla") != std::string::npos) return Kind::Tesla;
    if (path.find("RickMorty") != std::string::npos) return Kind::RickMorty;
    if (path.find("Shuttle") != std::string::npos) return Kind::Shuttle;
    return Kind::Plain;
}

// Returns the address of the member itself, so that DrawHazard can test the slot and ReleaseHazard
// can fill it through the same pointer.
platform::Ref<Object>* AsteroidManager::Slot(Kind k) {
    switch (k) {
        case Kind::Sputnik:
            return &Sputnik;
        case Kind::Tesla:
            return &Tesla;
        case Kind::RickMorty:
            return &RickMorty;
        case Kind::Shuttle:
            return &Shuttle;
        case Kind::Plain:
            break;
    }
    return nullptr;
}

// ------------------------------------------------------------------ wake and data checks

void AsteroidManager::Awake() {
    ArenaLinks& links = engine().Service<ArenaLinks>();
    ArenaCatalogue cat = links.Catalogue();
    // Repeating the paths is what gives them their weight, since Pick treats each entry alike. Ten
    // asteroid and three visitor paths give 30 + 6 = 36 entries, so a visitor comes up in one draw
    // of six. Entries set in the scene stay in the pool with the weight they have there.
    for (int i = 0; i < 3; ++i)
        asteroidPrefabs1.insert(asteroidPrefabs1.end(), cat.asteroidPrefabs.begin(),
                                cat.asteroidPrefabs.end());
    for (int i = 0; i < 2; ++i)
        asteroidPrefabs1.insert(asteroidPrefabs1.end(), cat.objects.begin(), cat.objects.end());
    // The initial pause is the value that ResetAsteroids returns to, so both must start out equal.
    _initialAsteroidPause = _currentAsteroidPause = cat.pauseBetweenAsteroids;
    cometPause_ = cat.pauseBetweenComets;
    links.asteroidManager = platform::MakeRef(this);
    platform::Install<battle::Hazards>(engine(), static_cast<battle::Hazards*>(&links_), Token());
    // Must come after the pool and the pauses are filled, because it corrects both, and before the
    // routines start, because they rely on the corrected values and on the broken flags.
    CheckData();
    // Every peer keeps the pace, but only the one that decides releases (local play, or the
    // online master client, asked at each release: "Fight" turns online after its wake).
    StartRoutine(AsteroidsGo());
    StartRoutine(CometsGo());
}

void AsteroidManager::OnDestroy() {
    ArenaLinks& links = engine().Service<ArenaLinks>();
    // Another scheduler may have registered since this one woke. Clearing the link without the
    // comparison would cut off that newer one.
    if (links.asteroidManager.get() == this) links.asteroidManager.reset();
}

void AsteroidManager::CheckData() {
    ArenaCatalogue cat = engine().Service<ArenaLinks>().Catalogue();
    const std::string scene = SceneFile(engine()) + ": " + object()->name + ": AsteroidManager.";
    const std::string catalogue =
        (cat.source.empty() ? std::string("catalogue") : cat.source + ".json") + ": PrefabManager.";
    TemplateCheck check(engine());
    // One path can be asked for many times, as the pool holds it repeatedly, but TemplateCheck
    // remembers its verdict and builds each template once.
    auto missing = [&](const std::string& p) { return check.Broken(p); };

    // Missing templates leave the pool; the rest of it still plays.
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {
        {"asteroidPrefabs", &cat.asteroidPrefabs},
        {"objects", &cat.objects},
        {"smallAsteroids", &cat.smallAsteroids}};
    for (auto& [field, list] : lists)
        for (std::size_t i = 0; i < list->size(); ++i)
            if (missing((*list)[i]))
                platform::LogError(catalogue + field + "[" + std::to_string(i) +
                                   "]: " + check.Fault((*list)[i]) + "; it is left out");
    // Removes every weighted copy of a broken path. The messages above come from the catalogue
    // lists instead, so a path listed once is reported once and not three times.
    asteroidPrefabs1.erase(std::remove_if(asteroidPrefabs1.begin(), asteroidPrefabs1.end(), missing),
                           asteroidPrefabs1.end());
    for (std::size_t i = 0; i < cometPrefabs.size(); ++i)
        if (missing(cometPrefabs[i]))
            platform::LogError(scene + "cometPrefabs[" + std::to_string(i) +
                               "]: " + check.Fault(cometPrefabs[i]) + "; it is left out");
    cometPrefabs.erase(std::remove_if(cometPrefabs.begin(), cometPrefabs.end(), missing), cometPrefabs.end());
    const std::pair<const char*, const std::string*> single[] = {
        {"minePrj", &cat.minePrj},         {"minePrj1", &cat.minePrj1}, {"rickMortyPrj", &cat.rickMortyPrj},
        {"sniperBonus", &cat.sniperBonus}, {"alien1", &cat.alien1},
    };
    // These templates are optional: an empty path passes silently, and a broken one is reported
    // without switching anything off.
    for (auto& [field, path] : single)
        if (!path->empty() && missing(*path))
            platform::LogError(catalogue + field + ": " + check.Fault(*path));

    // A list of references that all point to nothing counts as empty; one usable spawn point is
    // enough.
    auto usable = [](const std::vector<platform::Ref<Object>>& v) {
        return std::any_of(v.begin(), v.end(), [](const platform::Ref<Object>& r) { return bool(r); });
    };
    // Written as a negation so that NaN is caught as well, which a test for <= 0 would let
    // through. Both pauses are replaced together, or the end of a hurry would bring the bad value
    // back.
    if (!(_initialAsteroidPause > 0)) {
        platform::LogError(catalogue + "pauseBetweenAsteroids: must be greater than 0; 5 s are used");
        _initialAsteroidPause = _currentAsteroidPause = 5;
    }
    if (!(cometPause_ > 0)) {
        platform::LogError(catalogue + "pauseBetweenComets: must be greater than 0; 10 s are used");
        cometPause_ = 10;
    }
    // The scene's bonus and UFO spawners sleep until the online clock wakes them: check them now.
    for (auto* list : {&bonusSpawners, &ufoSpawners})
        for (auto& s : *list)
            if (Object* o = s.get())
                for (CSpawner* c : o->GetComponents<CSpawner>()) c->CheckData();
    if (asteroidsActive) {
        // DrawHazard redraws while a visitor's slot is taken. With a pool of visitors only, it
        // would loop forever once each kind was in the arena, so such a pool switches hazards off.
        bool plain = std::any_of(asteroidPrefabs1.begin(), asteroidPrefabs1.end(),
                                 [](const std::string& p) { return Classify(p) == Kind::Plain; });
        if (!plain) {
            platform::LogError(catalogue +
                               "asteroidPrefabs: the hazard pool holds no plain hazard (only visitors " +
                               "or nothing); hazards are off in this match");
            hazardsBroken_ = true;
        }
        if (!usable(asteroidSpawns)) {
            platform::LogError(
                scene + "asteroidSpawns: empty while asteroidsActive is set; hazards are off in this match");
            hazardsBroken_ = true;
        }
    }
    if (cometsActive) {
        // Looks at the list after the broken paths were erased, so a list made up of bad entries
        // ends here too.
        if (cometPrefabs.empty()) {
            platform::LogError(scene +
                               "cometPrefabs: empty while cometsActive is set; comets are off in this match");
            cometsBroken_ = true;
        }
        if (!usable(cometSpawns)) {
            platform::LogError(scene +
                               "cometSpawns: empty while cometsActive is set; comets are off in this match");
            cometsBroken_ = true;
        }
    }
}

// ------------------------------------------------------------------ release

std::string AsteroidManager::DrawHazard(Kind* kindOut) {
    if (asteroidPrefabs1.empty()) return {};
    // The data check guarantees a plain hazard, so the redraws end.
    for (;;) {
        const std::string& path = engine().random().Pick(asteroidPrefabs1);
        Kind k = Classify(path);
        // Plain hazards have no slot and are accepted at once. A visitor is accepted only while
        // its slot is empty, so its kind returns to the draw when the earlier one is gone.
        platform::Ref<Object>* slot = Slot(k);
        if (slot && *slot) continue;  // that visitor is still in the arena
        if (kindOut) *kindOut = k;
        return path;
    }
}

Object* AsteroidManager::ReleaseHazard() {
    if (hazardsBroken_) return nullptr;
    std::vector<Object*> spawns;
    for (auto& s : asteroidSpawns)
        if (Object* o = s.get()) spawns.push_back(o);
    // Authority is asked at each release and not stored, because it can change after the scene
    // wakes.
    if (spawns.empty() || !MatchContext::HasAuthority(engine())) return nullptr;
    // The spawn point also sets the course. Hazards are launched along their negative x axis, so
    // with the 90 degrees taken off they leave along the spawn point's up axis: a point at
    // rotation 0 gives a hazard at -90, which flies straight up.
    Object* at = engine().random().Pick(spawns);
    Kind kind = Kind::Plain;
    std::string path = DrawHazard(&kind);
    if (path.empty()) return nullptr;
    // Online the master client creates it for both peers.
    Object* o = CreateForMatch(engine(), path, at->Position(), at->Rotation() - 90);
    // The slot is filled only after a successful creation, so a failed one does not block that
    // kind.
    if (o)
        if (platform::Ref<Object>* slot = Slot(kind)) *slot = o->ref();
    return o;
}

// Comets have no slots, so any number of them can be in the arena at once.
Object* AsteroidManager::ReleaseComet() {
    if (cometsBroken_) return nullptr;
    std::vector<Object*> spawns;
    for (auto& s : cometSpawns)
        if (Object* o = s.get()) spawns.push_back(o);
    if (spawns.empty() || cometPrefabs.empty() || !MatchContext::HasAuthority(engine())) return nullptr;
    Object* at = engine().random().Pick(spawns);
    const std::string& path = engine().random().Pick(cometPrefabs);
    return CreateForMatch(engine(), path, at->Position(), at->Rotation() - 90);
}

platform::Routine AsteroidManager::AsteroidsGo() {
    for (;;) {
        // The pause is read afresh for each wait, and a wait already running is not shortened. If
        // a hurry starts 1 s into a 5 s pause, the first quick release comes after the 4 s that
        // remain.
        co_await platform::WaitSeconds{_currentAsteroidPause};
        // The flag is tested after each wait, so hazards can be switched off and on again without
        // restarting the routine.
        if (asteroidsActive) ReleaseHazard();
    }
}

platform::Routine AsteroidManager::CometsGo() {
    for (;;) {
        co_await platform::WaitSeconds{cometPause_};
        if (cometsActive) ReleaseComet();
    }
}

// ------------------------------------------------------------------ pace

void AsteroidManager::SetPauseBetweenAsteroids(float value) {
    battle::net::Run(*this, "ResetAsteroidsProc", &AsteroidManager::ResetAsteroidsProc, value);
}

// The name must stay the same as the one SetPauseBetweenAsteroids passes. The handler is the
// checking variant, so a value from the network is tested before it reaches the pace.
void AsteroidManager::RegisterRpcs() {
    platform::net::RegisterRpc<AsteroidManager>(
        "ResetAsteroidsProc", &AsteroidManager::ResetAsteroidsProcOnline, platform::net::Sender::Master);
}

void AsteroidManager::ResetAsteroidsProcOnline(float value) {
    if (!(value > 0)) {
        platform::LogWarning("network: dropped 'ResetAsteroidsProc' with pause " + std::to_string(value) +
                             ": the pause must be greater than 0");
        return;
    }
    ResetAsteroidsProc(value);
}

void AsteroidManager::ResetAsteroidsProc(float value) {
    // Peers without authority release nothing, so they have no use for the new pace.
    if (!MatchContext::HasAuthority(engine())) return;
    // Without the stop, an earlier hurry would restore the normal pace too soon. For a second
    // bonus 6 s after the first, the old routine would end the hurry after 4 s more instead of the
    // full 10.
    pauseSwitch.Stop();
    pauseSwitch = StartRoutine(ResetAsteroids(value));
}

platform::Routine AsteroidManager::ResetAsteroids(float value) {
    _currentAsteroidPause = value;
    co_await platform::WaitSeconds{kHurryTime};
    // Goes back to the initial pause and not to the one found at the start, which could itself be
    // a hurried one when two calls overlap.
    _currentAsteroidPause = _initialAsteroidPause;
}

// ------------------------------------------------------------------ online match clock

void AsteroidManager::FixedUpdate() {
    // Local play has no master client: the clock never runs there.
    if (MatchContext::IsLocal(engine()) || !MatchContext::IsMasterClient(engine())) return;
    // Once past the end the clock stands still, and the spawners are no longer touched.
    if (_fightTimer > kFightClockEnd) return;
    _fightTimer += engine().FixedDeltaTime();
    // Runs on every step until the clock ends, so a spawner switched off in that span is switched
    // on again at the next step.
    if (_fightTimer > kBonusSpawnersAt)
        for (auto& s : bonusSpawners)
            if (Object* o = s.get()) o->SetActive(true);
    if (_fightTimer > kUfoSpawnersAt)
        for (auto& s : ufoSpawners)
            if (Object* o = s.get()) o->SetActive(true);
}

}  // namespace arena
