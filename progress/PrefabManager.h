// The game's catalogue: planet kinds, skins, effects, floating texts and the resource paths
// of everything created during a match. One persistent instance (Instance); a copy in a later
// scene deactivates itself. The planet catalogue is built when the component wakes: each path
// of planetTemplates is created as an inactive object under this one, so battlePlanets holds
// readable BattlePlanet entries that never run. Matches create planets from prefabLocation,
// never from these entries.
#pragma once

#include <string>
#include <vector>

#include "battle/BattleServices.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"
#include "progress/SkinId.h"

namespace platform {
template <class T>
class Fields;
}
namespace progress {

class PrefabManager : public platform::Component, public battle::Catalogue {
  public:
    static inline platform::PerEngineRef<PrefabManager> Instance;

    /// Template paths of the planet kinds in catalogue order (consecutive ascending ids).
    std::vector<std::string> planetTemplates;
    /// The planet catalogue, filled from planetTemplates on wake.
    std::vector<platform::Ref<battle::BattlePlanet>> battlePlanets;
    std::vector<SkinId> allSkins;
    std::string emptyPlanetImage;
    std::string whiteBurstPrefab;
    std::string bluePlanetExplosion;
    std::string redPlanetExplosion;
    std::string sparks;
    std::string bonusText;
    std::string scoreText;
    std::string rickMortyPrj;
    std::string minePrj;
    std::string minePrj1;
    std::string levelWin;
    std::string levelLoose;
    std::vector<std::string> smallAsteroids;
    std::vector<std::string> asteroidPrefabs;
    std::vector<std::string> objects;
    std::string astronaut1;
    std::string astronaut2;
    std::string alien1;
    std::vector<std::string> goodBonuses;
    std::vector<std::string> badBonuses;
    std::vector<std::string> badWords;
    std::vector<std::string> badWordsAlien;
    float pauseBetweenAsteroids = 5;
    float pauseBetweenComets = 10;
    std::string sniperBonus;
    std::string shieldRespawnBonus;

    static void Reflect(platform::Fields<PrefabManager>& f);
    void Awake() override;
    /// Checks the pickup and visitor lists (bad entries are reported and dropped) and
    /// installs what pickups and visitors read from the catalogue.
    void ConnectPickups();

    // --- lookups (linear scans; "none" is nullptr) ---
    battle::BattlePlanet* GetPlanetById(int id) const;
    battle::BattlePlanet* GetShieldById(int id) const { return GetPlanetById(id); }
    /// Index of the entry in catalogue order, or -1.
    int GetPlanetOrderByID(int id) const;
    /// -1 when id is the last entry; else the id after it.
    int NextPlanetId(int id) const;
    /// -1 when id is the first entry; else the id before it.
    int PreviousPlanetId(int id) const;
    /// Whether the player has unlocked the planet.
    bool HasPlanetId(int id) const;
    /// Index of id among the unlocked planets; 1 when it is not unlocked.
    int GetPlanetOrder(int id) const;
    const SkinId* GetSkinById(int id) const;

    // --- effects (each object removes itself after a fixed game time) ---
    void MakeBurst(platform::Object* tr, platform::Color clr, float size);
    void MakeBurst(platform::Vec3 pos, float rot, platform::Color clr, float size) override;
    void MakeBluePlanetExplosion(platform::Object* tr);
    void MakeRedPlanetExplosion(platform::Object* tr);
    void MakePlanetExplosion(platform::Vec3 pos, float rot, bool blue, platform::Color color) override;
    void MakeSparks(platform::Object* tr, platform::Color clr);
    void MakeSparks(platform::Vec3 pos, platform::Color clr) override;

    // --- floating texts ---
    void MakeBonusText(int playerId, platform::Object* tr, const std::string& txt, platform::Color clr);
    void MakeBonusText(platform::Object* player, platform::Object* tr, const std::string& txt,
                       platform::Color clr);
    /// The text appears 0.5 units below tr.
    void MakeScoreText(platform::Object* player, platform::Object* tr, const std::string& txt,
                       platform::Color clr) override;

    // --- what the battle reads from the catalogue (while this is the instance) ---
    battle::CataloguePaths Paths() const override;
    std::string SkinSprite(int skinId) const override;

    /// Drops one random bonus pickup at tr (helpful ones twice as likely); returns it or null.
    static platform::Object* RandomBonus(platform::Object* tr);
    /// The pool RandomBonus draws from: goodBonuses twice, then badBonuses.
    std::vector<std::string> BonusPool() const;

  private:
    /// Lets the hazards of this engine read the catalogue.
    void LinkArena();
    platform::Object* MakeEffect(const std::string& path, platform::Vec3 pos, float rot, double lifetime);
    template <class Text>
    Text* MakeText(const std::string& path, platform::Vec3 pos);
    platform::Ref<platform::Object> catalogueRoot_;
};

}  // namespace progress
