// The match manager of the scene "FightTraining": one campaign level. When the scene starts
// it starts the campaign mode, takes the level chosen in the menu (or on the command line),
// checks it, builds the arena from it (planets, spawners, resting asteroids), shows the kill
// counter for the criteria that have one, and ends the level as won once the criterion's
// count is reached; the campaign player's last life ends it as lost (the planet reports
// that). The same runner captures the arena into a description and writes it to the level
// file "/level1.ffr", and reads it back: the level editor's save and load.
// One per scene (Instance). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/KillReports.h"
#include "platform/core/Component.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"
#include "progress/LevelRecord.h"

namespace platform {
class Text;
template <class T>
class Fields;
}  // namespace platform

namespace battle {
class TapZone;
}

namespace flow {

class TrainingManager : public platform::Component {
  public:
    using CampaignWinCriteria = progress::saved::CampaignWinCriteria;
    using LevelDescription = progress::saved::LevelDescription;
    using PlanetDescription = progress::saved::PlanetDescription;
    using SpawnerDescription = progress::saved::SpawnerDescription;
    using AsteroidDescription = progress::saved::AsteroidDescription;
    using PVector = progress::saved::PVector;
    using PQuaternion = progress::saved::PQuaternion;

    /// The asset the capture stores its description in.
    std::shared_ptr<progress::LevelRecord> levelRecord = std::make_shared<progress::LevelRecord>();
    /// Template of the spawners the level places.
    std::string spawnerPrefab;
    /// Whether the capture includes the asteroids.
    bool saveAsteroids = false;
    /// Whether the scene's start plays the chosen level (false: the level editor drives it).
    bool startsLevel = true;
    static inline platform::PerEngineRef<TrainingManager> Instance;
    /// The running level.
    LevelDescription Level;
    int botKilled = 0, teslaKilled = 0, ufoKilled = 0, asteroidKilled = 0, bonusKilled = 0;
    platform::Ref<platform::Text> countCaption, countCounter;
    /// Scene data: the touch zone that fires the first human planet.
    platform::Ref<battle::TapZone> tapZone;

    static void Reflect(platform::Fields<TrainingManager>& f);

    void Awake() override;
    void Start() override;

    /// Checks Level and builds the arena from it; false (and nothing built) when the level is
    /// refused, with the reason in RefusedBecause().
    bool ReLoadLevel();
    /// Removes every planet, shield and spawner of the scene (asteroids stay).
    void Clean();
    /// Captures the arena into Level and writes it to the level file; false on a write error
    /// (reported; the old file stays whole).
    bool SaveLevel();
    /// Reads the level file into Level and rebuilds the arena. A missing file does nothing; an
    /// unreadable one leaves Level as it was, is kept aside and reported once. Whether Level
    /// was replaced.
    bool LoadLevel();

    void BotKilled();
    void TeslaKilled();
    void UfoKilled();
    void AsteroidKilled();
    void BonusKilled();
    void OnKill(battle::Kill k);

    /// The path of the level file: DataDir() + "/level1.ffr".
    static std::string LevelFilePath();
    /// The reason the last ReLoadLevel refused the level ("" when it did not).
    const std::string& RefusedBecause() const { return _refused; }

    /// The human player's planet among those built (null when none).
    platform::Object* CampaignPlayer() const;

    /// The capture's name for an asteroid's template: "Asteroids\\" followed by the object's
    /// name without the copy suffix ("(Clone)", 7 characters from one before "Clone") if it
    /// has one.
    static std::string AsteroidPrefabName(const std::string& objectName);
    /// The template the capture stores for an asteroid: AsteroidPrefabName when such a
    /// template exists, else the catalogue's asteroid template of that name.
    std::string CapturedPrefab(const std::string& objectName) const;

  private:
    void Refuse(const std::string& why);
    void ApplySpawner(platform::Object* o, const SpawnerDescription& d);
    void ApplyAsteroid(platform::Object* o, const AsteroidDescription& d);
    std::vector<SpawnerDescription> CaptureSpawners() const;
    std::vector<AsteroidDescription> CaptureAsteroids() const;
    void ShowCounter(int count);
    void CheckWin(CampaignWinCriteria c, int count);
    bool _ended = false;
    bool _fromCommandLine = false;
    std::string _refused;
};

/// The level a run of "FightTraining" plays when the menu chose none: `--level ID` (a level of
/// the campaign book) or `--level-file PATH` (an MS-NRBF level file). Throws
/// progress::LevelError with a message for the player.
progress::LevelRecord CommandLineLevel(const std::string& levelId, const std::string& levelFile,
                                       const std::string& resourceDir, const std::string& dataDir);

/// Every level of the campaign book in map order (asset paths; a level the editor exported
/// is read from dataDir), for --list-levels.
std::vector<progress::LevelRecord> AllCampaignLevels(const std::string& resourceDir,
                                                     const std::string& dataDir);

}  // namespace flow
