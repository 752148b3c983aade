/*
 * Keeps the player's progress in memory, loads and corrects it at start, and merges it with the
 * data file on each save. Three versions meet in a save: base_, the state last shared with the
 * file; this game's current fields; and what the file holds now. The differences from the base are
 * added to the file's content, and the result becomes both the new base and the fields in memory.
 * Start must therefore settle the first-run values and load before anything saves. The statistics
 * use the same load, correct and merge templates.
 */
#include "progress/SaveManager.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/Installed.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Storage.h"
#include "progress/LevelRecord.h"
#include "progress/PrefabManager.h"
#include "progress/RecordFields.h"
#include "progress/RecordMapping.h"
#include "progress/SafeFile.h"
#include "progress/StatSaveRecord.h"

namespace progress {

// ---------------------------------------------------------------------------------------------
// Data files shared by the save and the statistics.

namespace {

constexpr int32_t kMaxSockets = 3;  // the most a skin gives

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The error code overload makes a missing or unreadable path answer false instead of throwing.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Appends a line to fixes only when it changes something, such as "crystalsCount -5 -> 0", so an
// empty list means the record was in order.
void AtLeastZero(const char* name, int32_t& v, std::vector<std::string>& fixes) {
    if (v >= 0) return;
    fixes.push_back(std::string(name) + " " + std::to_string(v) + " -> 0");
    v = 0;
}

// Keeps the first of each id that `known` accepts.
template <class Known>
void KeepKnownIds(const char* name, std::vector<int32_t>& ids, Known known, std::vector<std::string>& fixes) {
    std::vector<int32_t> kept;
    for (int32_t id : ids)
        if (known(id) && std::find(kept.begin(), kept.end(), id) == kept.end()) kept.push_back(id);
    // Ids are only ever dropped and their order stays, so equal sizes mean nothing changed. With
    // 99 unknown, 1, 3, 1, 99 becomes 1, 3 and two are reported as dropped.
    if (kept.size() == ids.size()) return;
    fixes.push_back(std::string(name) + ": " + std::to_string(ids.size() - kept.size()) +
                    " unknown or repeated ids dropped");
    ids = std::move(kept);
}

// What the game itself could never have written: no negative balance, at most three sockets,
// only catalogue planets and skins, each once. The catalogue checks wait for a catalogue.
std::vector<std::string> CorrectLoaded(saved::GameSave& s) {
    std::vector<std::string> fixes;
    AtLeastZero("crystalsCount", s.crystalsCount, fixes);
    AtLeastZero("yellowCrystalsCount", s.yellowCrystalsCount, fixes);
    // The sockets are settled before the skills, because the loop below measures the placed skills
    // against the corrected number.
    if (s.sockets < 0 || s.sockets > kMaxSockets) {
        const int32_t to = std::clamp(s.sockets, 0, kMaxSockets);
        fixes.push_back("sockets " + std::to_string(s.sockets) + " -> " + std::to_string(to));
        s.sockets = to;
    }
    // Only owned skills go into sockets, and no more than there are sockets.
    int placed = 0, dropped = 0;
    // The loop relies on QuickLooting being the last skill and on SkillFlag having a case for each
    // value up to it, since the pointer is used without a null test. A skill added after it needs
    // this bound moved here, in MergeSaves and in UpdateSkillsOnSocketsCountChange.
    for (int t = 0; t <= static_cast<int>(SaveManager::SkillType::QuickLooting); ++t) {
        const auto type = static_cast<SaveManager::SkillType>(t);
        bool* flag = SaveManager::SkillFlag(s.skillList, type);
        if (!*flag) continue;
        // Skills keep their place in enumeration order: with one socket and two owned skills
        // switched on, the one with the lower value stays.
        if (SaveManager::HasSkill(s.acquiredSkills, type) && placed < s.sockets) {
            ++placed;
        } else {
            *flag = false;
            ++dropped;
        }
    }
    if (dropped > 0)
        fixes.push_back("skillList: " + std::to_string(dropped) +
                        " skills not owned or beyond the sockets taken out");
    const PrefabManager* pm = PrefabManager::Instance.get();
    // A missing catalogue and one with an empty list are treated alike: each id then counts as
    // known, and only repeats are dropped.
    const bool planets = pm && !pm->battlePlanets.empty();
    KeepKnownIds(
        "availablePlanetsId", s.availablePlanetsId,
        [&](int32_t id) { return !planets || pm->GetPlanetById(id); }, fixes);
    const bool skins = pm && !pm->allSkins.empty();
    KeepKnownIds(
        "acquiredSkins", s.acquiredSkins, [&](int32_t id) { return !skins || pm->GetSkinById(id); }, fixes);
    return fixes;
}

// A count both games may have changed since base: the file's with this game's difference on
// top, never below 0.
int32_t MergedCount(int32_t base, int32_t mine, int32_t disk) {
    // The sum is taken in 64 bits so that it cannot overflow before the clamp. Base 100, mine 130
    // and disk 150 give 180; base 100, mine 20 and disk 50 give -30, which becomes 0.
    const long long v = static_cast<long long>(disk) + mine - base;
    return static_cast<int32_t>(std::clamp<long long>(v, 0, std::numeric_limits<int32_t>::max()));
}

// The statistics are counts and first-time flags, each field walked as one or the other: a
// new field of another kind does not compile here until its merge and check are decided.
struct StatFields {
    // The pointers lead into the record that was walked, so a StatFields is usable only while that
    // record stays alive and in place.
    std::vector<std::pair<const char*, int32_t*>> counts;
    std::vector<bool*> flags;
    void i32(const char* name, int32_t& x) { counts.emplace_back(name, &x); }
    void boolean(const char*, bool& x) { flags.push_back(&x); }
};
StatFields FieldsOf(saved::StatSave& s) {
    StatFields f;
    saved::Fields(f, s);
    return f;
}

// No count below zero.
std::vector<std::string> CorrectLoaded(saved::StatSave& s) {
    std::vector<std::string> fixes;
    // The loop binds directly to a member of the temporary, which keeps the whole StatFields alive
    // until the loop ends. The pairs are copied, but their pointers still reach s.
    for (auto [name, count] : FieldsOf(s).counts) AtLeastZero(name, *count, fixes);
    return fixes;
}

// The file as it was, for a later look; the next save writes the corrected values.
std::string CopyAside(const std::string& path) {
    // Takes the first free number, so earlier copies are not overwritten. One failed copy ends the
    // search with an empty string, which the caller reports.
    for (int i = 1; i < 1000; ++i) {
        const std::string target = path + ".out-of-range-" + std::to_string(i);
        std::error_code ec;
        if (std::filesystem::exists(target, ec)) continue;
        std::filesystem::copy_file(path, target, ec);
        return ec ? std::string() : target;
    }
    return {};
}

}  // namespace

// Returns true only when out was replaced by the file's content. In every false case out keeps
// what the caller put there, which is how the first-run values survive a missing or unreadable
// file.
template <class Record>
bool LoadDataFile(const std::string& path, Record& out) {
    platform::RemoveStaleTemp(path);
    if (IsFolder(path)) {
        platform::LogError(path + ": is a folder, not a data file; starting from the default values, " +
                           "and nothing can be saved there until it is moved away");
        return false;
    }
    if (!platform::FileExists(path)) return false;
    Record loaded = out;
    try {
        saved::loadRecordFile(path, loaded);
    } catch (const std::exception& e) {
        // Keep the player's bytes for a later look, out of the way of the next save.
        const std::string moved = platform::MoveAside(path);
        // The codec's message names the file and the offset.
        platform::LogError(
            std::string("saved data cannot be read: ") + e.what() + "; " +
            (moved.empty() ? std::string("it could not be moved aside") : "kept as " + FileName(moved)) +
            ", starting from the default values");
        return false;
    }
    // Corrections change only the record in memory; the file keeps its old content until the next
    // save, which is why it is copied aside now.
    if (const auto fixes = CorrectLoaded(loaded); !fixes.empty()) {
        std::string list;
        for (const auto& f : fixes) list += (list.empty() ? "" : "; ") + f;
        const std::string kept = CopyAside(path);
        platform::LogError(path + ": holds values the game never writes, corrected (" + list + "); " +
                           (kept.empty() ? std::string("the file could not be copied aside")
                                         : "the file as it was is kept as " + FileName(kept)));
    }
    out = std::move(loaded);
    return true;
}

// Reports failure by log and return value instead of letting a standard exception out, so callers
// need only test the result.
template <class Record>
bool SaveDataFile(const std::string& path, const Record& record) {
    if (IsFolder(path)) {
        platform::LogError("cannot save: " + path + " is a folder, not a file; nothing was saved");
        return false;
    }
    try {
        std::error_code ec;
        const auto folder = std::filesystem::path(path).parent_path();
        // An error here is dropped on purpose of the next step: if the folder is still missing,
        // writing the temp file fails and that message reaches the log.
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        saved::saveRecordFile(path, record);
        return true;
    } catch (const std::exception& e) {
        platform::LogError(
            std::string("cannot save: ") + e.what() +
            (platform::FileExists(path) ? "; the previous file is kept" : "; nothing was saved"));
        return false;
    }
}

// Merges mine into whatever the file holds now and returns what was written. The lock object spans
// the read, the merge and the write, and is released on return.
template <class Record, class Merge>
std::optional<Record> SaveMergedDataFile(const std::string& path, Record& base, const Record& mine,
                                         Merge merge) {
    FileLock lock(path);
    // With no file to read, the base stands in for it, so each count comes out as this game's own:
    // base + mine - base.
    Record disk = base;
    if (!IsFolder(path) && platform::FileExists(path)) {
        try {
            saved::loadRecordFile(path, disk);
            CorrectLoaded(disk);  // as a load would; the load said so already if it had to
        } catch (const std::exception&) {
            disk = base;  // unreadable now: this game's own values are written over it
        }
    }
    Record merged = merge(base, mine, disk);
    // A failed save leaves base alone, so the next attempt works out the same difference again and
    // nothing earned is lost.
    if (!SaveDataFile(path, merged)) return std::nullopt;
    // Moving the base forward keeps a gain from being added twice: after going from 100 to 130, a
    // base left at 100 would add the same 30 on the next save.
    base = merged;
    return merged;
}

// Three-way merge in which counts add up, owned things are united, and choices go to this game
// only if it changed them since base. A new GameSave field keeps the file's value until it gets a
// rule here.
saved::GameSave MergeSaves(const saved::GameSave& base, const saved::GameSave& mine,
                           const saved::GameSave& disk) {
    // The file's order comes first and this game's additions follow: 1, 2 with 1, 4 gives 1, 2, 4.
    // Nothing is ever removed, so an id dropped in one game returns if the other still has it.
    auto together = [](std::vector<std::int32_t> d, const std::vector<std::int32_t>& m) {
        for (auto v : m)
            if (std::find(d.begin(), d.end(), v) == d.end()) d.push_back(v);
        return d;
    };
    saved::GameSave out = disk;
    out.crystalsCount = MergedCount(base.crystalsCount, mine.crystalsCount, disk.crystalsCount);
    out.yellowCrystalsCount =
        MergedCount(base.yellowCrystalsCount, mine.yellowCrystalsCount, disk.yellowCrystalsCount);
    out.availablePlanetsId = together(disk.availablePlanetsId, mine.availablePlanetsId);
    out.acquiredSkins = together(disk.acquiredSkins, mine.acquiredSkins);
    for (const auto& level : mine.completedCampaignLevels)
        if (std::find(out.completedCampaignLevels.begin(), out.completedCampaignLevels.end(), level) ==
            out.completedCampaignLevels.end())
            out.completedCampaignLevels.push_back(level);
    for (int t = 0; t <= static_cast<int>(SaveManager::SkillType::QuickLooting); ++t) {
        auto type = static_cast<SaveManager::SkillType>(t);
        // Ownership only grows: a skill already set from the file stays set even if this game
        // lacks it.
        if (SaveManager::HasSkill(mine.acquiredSkills, type))
            *SaveManager::SkillFlag(out.acquiredSkills, type) = true;
    }
    // The socketed skills and the socket count travel together, because a skill list from one game
    // might not fit the other's sockets. If both games changed them, this game's pair wins.
    if (mine.skillList != base.skillList || mine.sockets != base.sockets) {
        out.skillList = mine.skillList;
        out.sockets = mine.sockets;
    }
    if (mine.currentCampaign != base.currentCampaign) out.currentCampaign = mine.currentCampaign;
    return out;
}

saved::StatSave MergeStats(const saved::StatSave& base, const saved::StatSave& mine,
                           const saved::StatSave& disk) {
    // Copies are needed because the field walk takes non-const records; the pointers in fo write
    // straight into out.
    saved::StatSave b = base, m = mine, out = disk;
    // All three come from the same field list in the same order, so index i means the same
    // statistic in each.
    const StatFields fb = FieldsOf(b), fm = FieldsOf(m), fo = FieldsOf(out);
    for (std::size_t i = 0; i < fo.counts.size(); ++i)
        *fo.counts[i].second = MergedCount(*fb.counts[i].second, *fm.counts[i].second, *fo.counts[i].second);
    // The base plays no part for flags: once either game has set one, it stays set.
    for (std::size_t i = 0; i < fo.flags.size(); ++i) *fo.flags[i] = *fo.flags[i] || *fm.flags[i];
    return out;
}

// The merge type must match what callers pass, a plain pointer to MergeStats. The GameSave version
// needs no line here because SaveProgress in this file uses it.
template std::optional<saved::StatSave> SaveMergedDataFile(const std::string&, saved::StatSave&,
                                                           const saved::StatSave&, decltype(&MergeStats));

template bool LoadDataFile(const std::string&, saved::GameSave&);
template bool LoadDataFile(const std::string&, saved::StatSave&);
template bool SaveDataFile(const std::string&, const saved::GameSave&);
template bool SaveDataFile(const std::string&, const saved::StatSave&);
// Level files are only saved through the shared template; loading them goes through LoadLevelFile.
template bool SaveDataFile(const std::string&, const saved::LevelDescription&);

bool LoadLevelFile(const std::string& path, saved::LevelDescription& out) {
    platform::RemoveStaleTemp(path);
    if (IsFolder(path)) {
        platform::LogError(path + ": is a folder, not a level file; the level stays as it was");
        return false;
    }
    if (!platform::FileExists(path)) return false;
    // Decoding into a fresh record keeps the caller's level whole if the file turns out to be
    // unreadable. Unlike the save, a level's values get no range corrections after decoding.
    saved::LevelDescription loaded;
    try {
        const std::vector<uint8_t> bytes = readWholeFile(path);
        DecodeLevelFile(bytes, loaded);
    } catch (const std::exception& e) {
        const std::string moved = platform::MoveAside(path);
        platform::LogError("the level file " + path + " cannot be read: " + e.what() + "; " +
                           (moved.empty() ? std::string("it could not be moved aside")
                                          : "kept as " + std::filesystem::path(moved).filename().string()) +
                           ", the level stays as it was");
        return false;
    }
    out = std::move(loaded);
    return true;
}

// ---------------------------------------------------------------------------------------------

void RestartValues::SkinId(int v) {
    // The type is qualified because inside this class the bare name SkinId means the member
    // function.
    const progress::SkinId* skin = nullptr;
    if (PrefabManager* pm = PrefabManager::Instance.get()) skin = pm->GetSkinById(v);
    // Without a catalogue, or for an id it does not know, the picture is cleared so that the
    // previous winner's does not remain; the id is stored either way.
    WinnerImage = skin ? skin->sprite : std::string();
    skinId = v;
}

void SaveManager::Reflect(platform::Fields<SaveManager>& f) {
    // The first-run values. The skill records and the completed levels always start empty.
    f("availablePlanetsId", &SaveManager::availablePlanetsId);
    f("availableSkinsId", &SaveManager::availableSkinsId);
    f("acquiredSkins", &SaveManager::acquiredSkins);
    f("crystalsCount", &SaveManager::crystalsCount);
    f("yellowCrystalsCount", &SaveManager::yellowCrystalsCount);
    f("sockets", &SaveManager::sockets);
    f("currentCampaign", &SaveManager::currentCampaign);
}

std::string SaveManager::FilePath() { return platform::DataDir() + "/save1.ffr"; }

// Only the manager that claims Instance goes on to survive scene changes and install the links; a
// second one returns before touching either hook.
void SaveManager::Awake() {
    if (!platform::ClaimInstance(Instance, this)) return;
    object()->DontDestroyOnLoad();
    // links_ serves two interfaces, and each is installed separately under its own base type.
    platform::Install<SaveData>(engine(), static_cast<SaveData*>(&links_), Token());
    platform::Install<battle::SkillStore>(engine(), static_cast<battle::SkillStore*>(&links_), Token());
}

void SaveManager::Start() {
    // The catalogue wakes before any Start, so skin 1's socket count is known here.
    ResolveFirstRunSockets();
    // Must follow the socket step: loading takes a snapshot of the fields, and the placeholder
    // socket count would otherwise end up in base_ and in later merges.
    LoadProgress();
}

// Replaces the placeholder with skin 1's socket count, or with a fixed number when the catalogue
// or that skin is not there. A count set to anything else is left alone.
void SaveManager::ResolveFirstRunSockets() {
    if (sockets != kSocketsFromCatalogue) return;
    const progress::SkinId* skin = nullptr;
    if (PrefabManager* pm = PrefabManager::Instance.get()) skin = pm->GetSkinById(1);
    sockets = skin ? skin->sockets : kFirstRunSockets;
}

void SaveManager::LoadProgress() {
    // The current fields go in as the defaults and are applied back only if a file was really
    // loaded.
    GameSave save = ToGameSave();
    if (LoadDataFile(FilePath(), save)) Apply(save);
    // Taken after loading and correcting, whether or not there was a file, so that only changes
    // made from here on count as this game's own.
    base_ = ToGameSave();
}

// Returns false when nothing could be written; the fields and base_ then stay as they are, and a
// later save covers the same changes.
bool SaveManager::SaveProgress() {
    // Another game on this data folder may have saved since: what it wrote stays, and this
    // game shows the sum from now on.
    const GameSave mine = ToGameSave();
    auto written = SaveMergedDataFile(FilePath(), base_, mine, &MergeSaves);
    if (!written) return false;
    // The result differs from what this game holds only if the file contributed something, so an
    // ordinary save skips both the message and the Apply.
    if (*written != mine) {
        platform::LogInfo(
            "progress: another game saved to this data folder meanwhile; its progress is added");
        Apply(*written);
    }
    return true;
}

bool SaveManager::HasLevelCompleteRecord(const std::string& levIndex) const {
    return std::find(completedCampaignLevels.begin(), completedCampaignLevels.end(), levIndex) !=
           completedCampaignLevels.end();
}

// A level already on record returns early, so replaying it neither repeats the entry nor writes
// the file.
void SaveManager::SaveLevelCompleteRecord(const std::string& levIndex) {
    if (HasLevelCompleteRecord(levIndex)) return;
    completedCampaignLevels.push_back(levIndex);
    SaveProgress();
}

void SaveManager::AddAndSaveCrystals(int value) {
    crystalsCount += value;
    // The balance adds up while the match's figure is replaced: a balance of 100 and a value of 30
    // leave 130 and 30.
    RestartValue->CrystalsCount = value;
    SaveProgress();
}

bool SaveManager::IsAcquired(int id) const {
    return std::find(acquiredSkins.begin(), acquiredSkins.end(), id) != acquiredSkins.end();
}

// Takes skills out from the end of the enumeration until the rest fit. It only changes the fields;
// saving is left to the caller.
void SaveManager::UpdateSkillsOnSocketsCountChange() {
    int n = 0;
    for (int t = 0; t <= static_cast<int>(SkillType::QuickLooting); ++t) {
        bool* flag = SkillFlag(skillList, static_cast<SkillType>(t));
        if (!*flag) continue;
        if (n >= sockets) *flag = false;
        // Skills just switched off are counted too, which does no harm: with two sockets and three
        // skills, n is 0 and 1 for those that stay and 2 for the one removed.
        ++n;
    }
}

// One pickup goes into three counters: the saved balance, the round's count and the menu's value.
// Only the first of them is part of the save.
void SaveManager::AddYellowCrystal() {
    ++yellowCrystalsCount;
    ++yellowCrystalsOnRound;
    ++RestartValue->YellowCrystalsCount;
    SaveProgress();
}

// Clears the round's counters and the menu's record of winnings, but not the saved balances, and
// writes nothing to disk.
void SaveManager::ResetRound() {
    yellowCrystalsOnRound = 0;
    RestartValue->CrystalsCount = 0;
    RestartValue->YellowCrystalsCount = 0;
    RestartValue->winShieldId = 0;
    RestartValue->winSkinId = 0;
    RestartValue->winSkill.reset();
}

// Returns false for a planet already unlocked, so the list stays free of repeats. The caller has
// to save.
bool SaveManager::UnlockPlanet(int id) {
    if (std::find(availablePlanetsId.begin(), availablePlanetsId.end(), id) != availablePlanetsId.end())
        return false;
    availablePlanetsId.push_back(id);
    return true;
}

// The one mapping from skill to field, used for both owned and socketed lists. The pointer leads
// into the list passed in, so writing through it changes that list.
bool* SaveManager::SkillFlag(SkillList& list, SkillType t) {
    switch (t) {
        case SkillType::ObsoletePlasma:
            return &list.obsoletePlasma;
        case SkillType::DensePlasma:
            return &list.densePlasma;
        case SkillType::SelectiveGravityBonus:
            return &list.selectiveGravityBonus;
        case SkillType::ToxicFind:
            return &list.toxicFind;
        case SkillType::DroneDefence:
            return &list.droneDefence;
        case SkillType::ExplodeAfterDeath:
            return &list.explodeAfterDeath;
        case SkillType::MinePunch:
            return &list.minePunch;
        case SkillType::UfoControl:
            return &list.ufoControl;
        case SkillType::QuickLooting:
            return &list.quickLooting;
    }
    // Reached only for a number that is no listed skill, for example one cast from an integer.
    return nullptr;
}

bool SaveManager::HasSkill(const SkillList& list, SkillType t) {
    // SkillFlag needs a list it may change, so a const one is copied first; the pointer into the
    // copy is used only before returning. An unknown skill counts as not owned.
    SkillList copy = list;
    const bool* flag = SkillFlag(copy, t);
    return flag && *flag;
}

}  // namespace progress
