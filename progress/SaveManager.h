// The player's saved progress: crystals, unlocked planets, owned skins and skills, the skills in
// the weapon sockets, completed campaign levels and the chosen campaign, kept in "/save1.ffr"
// in the data folder. One persistent instance (Instance); a copy in a later scene deactivates
// itself. It loads its file when it starts; whoever changes a saved field calls SaveProgress()
// at once. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/BattleServices.h"
#include "platform/core/Component.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "progress/GameSaveRecord.h"
#include "progress/LevelDescriptionRecord.h"
#include "progress/SaveLinks.h"
#include "progress/StatSaveRecord.h"

namespace progress {

/// What a finished match leaves for the menu across the scene change.
struct RestartValues {
    progress::StartScreen StartScreen = progress::StartScreen::ModeSelectScreen;
    std::string WinnerName;
    /// Sprite (shape name) of the winner's skin; set through SkinId.
    std::string WinnerImage;
    int CrystalsCount = 0;
    int YellowCrystalsCount = 0;
    bool IsLocal = false;
    int skinId = 0;
    bool isCampaignLevelWin = false;
    int winSkinId = 0;
    int winShieldId = 0;
    /// Nothing when a match starts.
    std::optional<saved::SkillList> winSkill;
    /// A campaign level that was refused: the reason, shown on the campaign map ("" after a
    /// level that was played).
    std::string campaignMessage;
    /// A local match that could not be played: the reason, shown once on the menu it returns to.
    std::string matchMessage;
    /// An online match that ended without a result: why (the log's words), shown once on the
    /// menu it returns to.
    std::string onlineMessage;
    /// The local result screen's title and the line(s) under it (the match's own words).
    std::string resultTitle;
    std::string resultDetail;

    /// Write-only property: skinId = v and WinnerImage = the catalogue sprite of skin v
    /// ("" when there is no catalogue or no such skin).
    void SkinId(int v);
};

/// The saved fields are the record's own (GameSave, a base of the manager): what a save
/// writes and a load assigns is that record, so no field is copied by hand.
class SaveManager : public platform::Component, public saved::GameSave {
  public:
    /// The nine skills, each with its flag in SkillList (same order).
    enum class SkillType : std::int32_t {
        ObsoletePlasma = 0,
        DensePlasma = 1,
        SelectiveGravityBonus = 2,
        ToxicFind = 3,
        DroneDefence = 4,
        ExplodeAfterDeath = 5,
        MinePunch = 6,
        UfoControl = 7,
        QuickLooting = 8,
    };
    /// The menu screen that opens when "Lobby" starts.
    using StartScreen = progress::StartScreen;
    /// Nine skill flags; the record of owned skills and of the skills in sockets.
    using SkillList = saved::SkillList;
    /// The saved record of "/save1.ffr".
    using GameSave = saved::GameSave;

    /// What a finished match leaves for the menu (the struct above).
    using RestartValues = progress::RestartValues;

    static inline platform::PerEngineRef<SaveManager> Instance;
    /// The game's RestartValues, one per engine: it outlives every scene.
    static inline platform::PerEngine<RestartValues> RestartValue;

    /// The value of `sockets` that means "the socket count of catalogue skin 1" on a first run.
    static constexpr int kSocketsFromCatalogue = -1;
    /// First-run socket count when the catalogue has no skin 1.
    static constexpr int kFirstRunSockets = 1;

    // --- fields: the saved ones are GameSave's (GameSaveRecord.h); the first-run values come
    // from the scene data, else these ---
    SaveManager() {
        availablePlanetsId = {1};
        acquiredSkins = {1};
        sockets = kSocketsFromCatalogue;
        currentCampaign = -1;
    }
    std::vector<int> availableSkinsId;  // game data: the skin screen's offer, in order
    int yellowCrystalsOnRound = 0;      // not saved; picked up in the current match

    static void Reflect(platform::Fields<SaveManager>& f);
    void Awake() override;
    void Start() override;

    /// The path of the save file: DataDir() + "/save1.ffr".
    static std::string FilePath();

    /// Reads the save file if it exists. An unreadable file assigns nothing: it is moved aside
    /// as "save1.ffr.unreadable-N" and reported once on standard error.
    void LoadProgress();
    /// Writes the saved fields through a temp file renamed over the old one, merged with what
    /// another game on the same data folder saved meanwhile (MergeSaves; this game then holds
    /// the merged values). On failure the error goes to standard error, the previous file
    /// stays whole and false is returned.
    bool SaveProgress();
    /// Whether levIndex is among completedCampaignLevels (exact comparison).
    bool HasLevelCompleteRecord(const std::string& levIndex) const;
    /// Records levIndex and saves, unless it is recorded already.
    void SaveLevelCompleteRecord(const std::string& levIndex);
    /// crystalsCount += value; RestartValue->CrystalsCount = value (set, not added); saves.
    void AddAndSaveCrystals(int value);
    /// Whether the player owns skin id.
    bool IsAcquired(int id) const;
    /// Keeps only the first `sockets` set flags of skillList (flag order); does not save.
    void UpdateSkillsOnSocketsCountChange();

    /// A yellow crystal picked up for a planet of this device: the balance, the round count and
    /// RestartValue->YellowCrystalsCount each +1, then saved.
    void AddYellowCrystal();
    /// A match starts: yellowCrystalsOnRound and RestartValue's CrystalsCount,
    /// YellowCrystalsCount, winShieldId, winSkinId to 0, winSkill to nothing.
    void ResetRound();
    /// Appends id to availablePlanetsId when missing (not saved); whether it was added.
    bool UnlockPlanet(int id);

    /// The saved fields as a record, and back (every saved field assigned).
    const GameSave& ToGameSave() const { return *this; }
    void Apply(const GameSave& save) { static_cast<GameSave&>(*this) = save; }

    /// The flag of skill t in list; null for a value outside the enumeration.
    static bool* SkillFlag(SkillList& list, SkillType t);
    static bool HasSkill(const SkillList& list, SkillType t);

  private:
    void ResolveFirstRunSockets();
    GameSave base_;  // the file's content as this game last read or wrote it

    // The engine's save data and saved skills while this is the instance.
    struct Links final : SaveData, battle::SkillStore {
        explicit Links(SaveManager& m) : save(m) {}
        void AddAndSaveCrystals(int n) override { save.AddAndSaveCrystals(n); }
        void SaveProgress() override { save.SaveProgress(); }
        std::vector<int> AvailablePlanets() const override { return save.availablePlanetsId; }
        void UnlockPlanet(int id) override { save.UnlockPlanet(id); }
        int YellowCrystalsOnRound() const override { return save.yellowCrystalsOnRound; }
        void ResetRound() override { save.ResetRound(); }
        SkillList SavedSkills() const override { return save.skillList; }
        void AddYellowCrystal() override { save.AddYellowCrystal(); }
        SaveManager& save;
    };
    Links links_{*this};
};

/// What a save writes when another game on the same data folder (two windows on one machine)
/// may have saved since this one last read or wrote the file (base): the file's content
/// (disk) with this game's changes on top. Crystals go as differences (never below 0),
/// unlocked planets, owned skins and completed levels as unions, owned skills as an or; the
/// skills in the sockets with their count, and the chosen campaign, are this game's when it
/// changed them, else the file's. Nothing either game earned is lost.
saved::GameSave MergeSaves(const saved::GameSave& base, const saved::GameSave& mine,
                           const saved::GameSave& disk);
/// The same for the statistics: counts as differences, first-time flags as an or.
saved::StatSave MergeStats(const saved::StatSave& base, const saved::StatSave& mine,
                           const saved::StatSave& disk);

/// Reads a saved record from path. False when the file is absent or unreadable; an unreadable
/// file is moved aside ("<path>.unreadable-N") and reported on standard error, and `out` keeps
/// its values. Serves GameSave and StatSave.
template <class Record>
bool LoadDataFile(const std::string& path, Record& out);
/// Writes a saved record atomically (creating the data folder); on failure reports the error
/// on standard error, leaves the old file whole and returns false.
template <class Record>
bool SaveDataFile(const std::string& path, const Record& record);
/// Saves mine as merge(base, mine, what the file holds now), under the file's lock (FileLock),
/// for a data folder that two games may share. base is what this game last read or wrote;
/// it becomes what was written. Returns what was written, or nothing when the save failed.
template <class Record, class Merge>
std::optional<Record> SaveMergedDataFile(const std::string& path, Record& base, const Record& mine,
                                         Merge merge);
/// Reads the level file ("/level1.ffr") as LoadDataFile does: false when absent or unreadable;
/// an unreadable file (broken, of another program or a newer version) is moved aside and
/// reported in one message, and `out` keeps its values.
bool LoadLevelFile(const std::string& path, saved::LevelDescription& out);

}  // namespace progress

template <>
struct platform::EnumNames<progress::SaveManager::SkillType> {
    using T = progress::SaveManager::SkillType;
    static constexpr std::pair<const char*, T> values[] = {
        {"ObsoletePlasma", T::ObsoletePlasma},
        {"DensePlasma", T::DensePlasma},
        {"SelectiveGravityBonus", T::SelectiveGravityBonus},
        {"ToxicFind", T::ToxicFind},
        {"DroneDefence", T::DroneDefence},
        {"ExplodeAfterDeath", T::ExplodeAfterDeath},
        {"MinePunch", T::MinePunch},
        {"UfoControl", T::UfoControl},
        {"QuickLooting", T::QuickLooting},
    };
};
