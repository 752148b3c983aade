/*
 * Keeps the lists and template paths a match draws on, answers lookups over them, and creates
 * effects, floating texts and bonus pickups from them. Awake claims the shared instance, installs
 * it as the battle's catalogue, links it to the arena, builds the planet entries and then has the
 * pickup lists checked. Planet lookups need those entries, so they find nothing before Awake has
 * run. The unlock queries go to the save through SaveLinks instead. Creation runs through a few
 * shared helpers that take an empty path to mean "nothing to create", so callers check for null.
 */
#include "progress/PrefabManager.h"

#include <algorithm>

#include "arena/ArenaLinks.h"
#include "arena/ArenaNet.h"
#include "battle/BattlePlanet.h"
#include "battle/BonusText.h"
#include "battle/MatchContext.h"
#include "battle/ScoreText.h"
#include "battle/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Installed.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/view/ParticleEmitter.h"
#include "progress/SaveLinks.h"

namespace progress {

void SkinId::Reflect(platform::Fields<SkinId>& f) {
    f("id", &SkinId::id);
    f("sprite", &SkinId::sprite);
    f("cost", &SkinId::cost);
    f("sockets", &SkinId::sockets);
}

// battlePlanets and catalogueRoot_ are left out because Awake builds them. The names used here are
// also the ones ConnectPickups prints when it reports a bad entry, so the two should change
// together.
void PrefabManager::Reflect(platform::Fields<PrefabManager>& f) {
    f("planetTemplates", &PrefabManager::planetTemplates);
    f("allSkins", &PrefabManager::allSkins);
    f("emptyPlanetImage", &PrefabManager::emptyPlanetImage);
    f("whiteBurstPrefab", &PrefabManager::whiteBurstPrefab);
    f("bluePlanetExplosion", &PrefabManager::bluePlanetExplosion);
    f("redPlanetExplosion", &PrefabManager::redPlanetExplosion);
    f("sparks", &PrefabManager::sparks);
    f("bonusText", &PrefabManager::bonusText);
    f("scoreText", &PrefabManager::scoreText);
    f("rickMortyPrj", &PrefabManager::rickMortyPrj);
    f("minePrj", &PrefabManager::minePrj);
    f("minePrj1", &PrefabManager::minePrj1);
    f("levelWin", &PrefabManager::levelWin);
    f("levelLoose", &PrefabManager::levelLoose);
    f("smallAsteroids", &PrefabManager::smallAsteroids);
    f("asteroidPrefabs", &PrefabManager::asteroidPrefabs);
    f("objects", &PrefabManager::objects);
    f("astronaut1", &PrefabManager::astronaut1);
    f("astronaut2", &PrefabManager::astronaut2);
    f("alien1", &PrefabManager::alien1);
    f("goodBonuses", &PrefabManager::goodBonuses);
    f("badBonuses", &PrefabManager::badBonuses);
    f("badWords", &PrefabManager::badWords);
    f("badWordsAlien", &PrefabManager::badWordsAlien);
    f("pauseBetweenAsteroids", &PrefabManager::pauseBetweenAsteroids);
    f("pauseBetweenComets", &PrefabManager::pauseBetweenComets);
    f("sniperBonus", &PrefabManager::sniperBonus);
    f("shieldRespawnBonus", &PrefabManager::shieldRespawnBonus);
}

// Filled from the current members on each call, so a call made after ConnectPickups sees the bonus
// lists without the entries it dropped.
battle::CataloguePaths PrefabManager::Paths() const {
    battle::CataloguePaths c;
    c.minePrj = minePrj;
    c.rickMortyPrj = rickMortyPrj;
    c.sniperBonus = sniperBonus;
    c.shieldRespawnBonus = shieldRespawnBonus;
    c.goodBonuses = goodBonuses;
    c.badBonuses = badBonuses;
    return c;
}

// An unknown id gives an empty string, which a caller cannot tell from a skin whose sprite is
// empty.
std::string PrefabManager::SkinSprite(int skinId) const {
    const SkinId* s = GetSkinById(skinId);
    return s ? s->sprite : std::string();
}

void PrefabManager::Awake() {
    // A copy that fails to claim the instance stops here, before it could install itself as the
    // catalogue, replace the arena link or build a second set of entries.
    if (!platform::ClaimInstance(Instance, this)) return;
    object()->DontDestroyOnLoad();
    platform::Install<battle::Catalogue>(engine(), this);
    LinkArena();
    // The entries live under an inactive holder: they are read, never woken.
    platform::Object* holder = engine().CreateObject("PlanetCatalogue", object());
    // Must come before the loop: the templates are instantiated under this holder, and an active
    // one would let the planets wake.
    holder->SetActive(false);
    catalogueRoot_ = holder->ref();
    battlePlanets.clear();
    for (const std::string& path : planetTemplates) {
        platform::Object* o = engine().Instantiate(path, {}, 0, holder);
        battle::BattlePlanet* p = o ? o->GetComponent<battle::BattlePlanet>() : nullptr;
        // A failed template leaves no gap, so later entries move up. If the second of three
        // templates fails, the third gets order 1, not 2.
        if (!p) {
            platform::LogError("catalogue: planet template \"" + path +
                               "\" is missing or has no BattlePlanet");
            continue;
        }
        battlePlanets.push_back(platform::MakeRef(p));
    }
    // Runs last because it walks battlePlanets to check the drone template of each entry.
    ConnectPickups();
}

void PrefabManager::LinkArena() {
    // Hazards read the live catalogue of their own engine, so a later edit of the lists counts.
    engine().Service<arena::ArenaLinks>().catalogue = [self = platform::MakeRef(this)] {
        arena::ArenaCatalogue c;
        // The link holds a ref rather than a bare this, so a call made once the component is gone
        // gets a default catalogue instead of reading a dead object.
        PrefabManager* pm = self.get();
        if (!pm) return c;
        c.source = "Managers/Persistent";
        c.smallAsteroids = pm->smallAsteroids;
        c.asteroidPrefabs = pm->asteroidPrefabs;
        c.objects = pm->objects;
        c.minePrj = pm->minePrj;
        c.minePrj1 = pm->minePrj1;
        c.rickMortyPrj = pm->rickMortyPrj;
        c.sniperBonus = pm->sniperBonus;
        c.alien1 = pm->alien1;
        c.pauseBetweenAsteroids = pm->pauseBetweenAsteroids;
        c.pauseBetweenComets = pm->pauseBetweenComets;
        // Looked up on each call, so the sound manager need not exist yet when the link is made;
        // without one, hitAsteroid keeps its default.
        if (battle::SoundManager* sm = battle::SoundManager::Instance.get()) c.hitAsteroid = sm->hitAsteroid;
        return c;
    };
}

battle::BattlePlanet* PrefabManager::GetPlanetById(int id) const {
    // Refs that have gone null are skipped, and the first entry with the id wins.
    for (auto& p : battlePlanets)
        if (p && p->id == id) return p.get();
    return nullptr;
}

int PrefabManager::GetPlanetOrderByID(int id) const {
    for (std::size_t i = 0; i < battlePlanets.size(); ++i)
        if (battlePlanets[i] && battlePlanets[i]->id == id) return static_cast<int>(i);
    return -1;
}

// Steps by id, not by position, and so relies on consecutive ids. With ids 1, 2, 4, the call for 2
// looks up 3 and returns -1.
int PrefabManager::NextPlanetId(int id) const {
    int k = GetPlanetOrderByID(id);
    if (k == static_cast<int>(battlePlanets.size()) - 1) return -1;
    battle::BattlePlanet* next = GetPlanetById(id + 1);
    return next ? next->id : -1;
}

int PrefabManager::PreviousPlanetId(int id) const {
    // An id outside the catalogue has order -1, not 0, so it passes this test and id - 1 is still
    // looked up.
    if (GetPlanetOrderByID(id) == 0) return -1;
    battle::BattlePlanet* prev = GetPlanetById(id - 1);
    return prev ? prev->id : -1;
}

bool PrefabManager::HasPlanetId(int id) const {
    auto ids = SaveLinks::AvailablePlanets(engine());
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

int PrefabManager::GetPlanetOrder(int id) const {
    auto ids = SaveLinks::AvailablePlanets(engine());
    auto it = std::find(ids.begin(), ids.end(), id);
    // The fallback equals the index of the second unlocked planet. With 3 and 5 unlocked, both 5
    // and a locked 9 give 1; HasPlanetId tells them apart.
    return it == ids.end() ? 1 : static_cast<int>(it - ids.begin());
}

// The pointer leads into allSkins, so it must not be kept across a change to that vector.
const SkinId* PrefabManager::GetSkinById(int id) const {
    for (auto& s : allSkins)
        if (s.id == id) return &s;
    return nullptr;
}

// The returned object is already scheduled for removal after lifetime, so callers may adjust it at
// once but should not hold on to it.
platform::Object* PrefabManager::MakeEffect(const std::string& path, platform::Vec3 pos, float rot,
                                            double lifetime) {
    if (path.empty()) return nullptr;
    platform::Object* o = engine().Instantiate(path, pos, rot);
    if (o) engine().Destroy(o, lifetime);
    return o;
}

void PrefabManager::MakeBurst(platform::Object* tr, platform::Color clr, float size) {
    if (tr) MakeBurst(tr->Position(), tr->Rotation(), clr, size);
}

void PrefabManager::MakeBurst(platform::Vec3 pos, float rot, platform::Color clr, float size) {
    platform::Object* o = MakeEffect(whiteBurstPrefab, pos, rot, 1.0);
    if (!o) return;
    o->SetLocalScale({size, size, 1});
    // The emitter is optional: without one the burst is still scaled, but keeps its template's
    // colour.
    if (auto* pe = o->GetComponentInChildren<platform::ParticleEmitter>()) {
        pe->startScale = size;
        pe->SetStartColor(clr);
    }
}

void PrefabManager::MakeBluePlanetExplosion(platform::Object* tr) {
    if (tr) MakeEffect(bluePlanetExplosion, tr->Position(), tr->Rotation(), 5.0);
}

void PrefabManager::MakeRedPlanetExplosion(platform::Object* tr) {
    if (tr) MakeEffect(redPlanetExplosion, tr->Position(), tr->Rotation(), 5.0);
}

void PrefabManager::MakePlanetExplosion(platform::Vec3 pos, float rot, bool blue, platform::Color color) {
    platform::Object* o = MakeEffect(blue ? bluePlanetExplosion : redPlanetExplosion, pos, rot, 5.0);
    if (!o) return;
    // Recolours each emitter found in the explosion, while bursts and sparks set the colour of a
    // single one.
    for (auto* pe : o->GetComponentsInChildren<platform::ParticleEmitter>()) pe->SetHue(color);
}

void PrefabManager::MakeSparks(platform::Object* tr, platform::Color clr) {
    if (!tr) return;
    platform::Object* o = MakeEffect(sparks, tr->Position(), tr->Rotation(), 2.0);
    if (auto* pe = o ? o->GetComponentInChildren<platform::ParticleEmitter>() : nullptr)
        pe->SetStartColor(clr);
}

void PrefabManager::MakeSparks(platform::Vec3 pos, platform::Color clr) {
    platform::Object* o = MakeEffect(sparks, pos, 0, 2.0);
    if (auto* pe = o ? o->GetComponentInChildren<platform::ParticleEmitter>() : nullptr)
        pe->SetStartColor(clr);
}

// Shared by bonus and score texts. Unlike MakeEffect it sets no lifetime on the object.
template <class Text>
Text* PrefabManager::MakeText(const std::string& path, platform::Vec3 pos) {
    if (path.empty()) return nullptr;
    platform::Object* o = engine().Instantiate(path, pos, 0);
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    if (o && !t) {
        platform::LogWarningOnce("catalogue: text template \"" + path + "\" has no floating text component");
        // Without its text component the object would have nothing to show, so it is removed and
        // the caller gets null.
        engine().Destroy(o);
    }
    return t;
}

void PrefabManager::MakeBonusText(int playerId, platform::Object* tr, const std::string& txt,
                                  platform::Color clr) {
    if (!tr) return;
    if (auto* t = MakeText<battle::BonusText>(bonusText, tr->Position())) {
        t->StartText(playerId);
        t->SetText(txt, clr);
    }
}

void PrefabManager::MakeBonusText(platform::Object* player, platform::Object* tr, const std::string& txt,
                                  platform::Color clr) {
    if (!tr) return;
    if (auto* t = MakeText<battle::BonusText>(bonusText, tr->Position())) {
        t->StartText(player);
        t->SetText(txt, clr);
    }
}

void PrefabManager::MakeScoreText(platform::Object* player, platform::Object* tr, const std::string& txt,
                                  platform::Color clr) {
    if (!tr) return;
    platform::Vec3 p = tr->Position();
    if (auto* t = MakeText<battle::ScoreText>(scoreText, {p.x, p.y - 0.5f, p.z})) {
        t->StartText(player);
        t->SetText(txt, clr);
    }
}

// Listing the good bonuses twice gives the weighting. With 2 good and 1 bad the pool has 5
// entries: each good one is drawn 2 times in 5, the bad one 1 in 5.
std::vector<std::string> PrefabManager::BonusPool() const {
    std::vector<std::string> pool = goodBonuses;
    pool.insert(pool.end(), goodBonuses.begin(), goodBonuses.end());
    pool.insert(pool.end(), badBonuses.begin(), badBonuses.end());
    return pool;
}

platform::Object* PrefabManager::RandomBonus(platform::Object* tr) {
    PrefabManager* pm = Instance.get();
    if (!pm || !tr) return nullptr;
    std::vector<std::string> pool = pm->BonusPool();
    // Index needs at least one entry to choose from, so an empty pool must leave before the draw.
    if (pool.empty()) return nullptr;
    const std::string& path =
        pool[static_cast<std::size_t>(platform::Random::Index(static_cast<int>(pool.size())))];
    float rot = platform::Random::Range(0, 360);
    // Online the master client creates it for both peers.
    return arena::CreateForMatch(pm->engine(), path, tr->Position(), rot);
}

}  // namespace progress
