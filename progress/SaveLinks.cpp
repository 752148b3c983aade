/*
 * Forwards calls from the rest of the game to the SaveData or Statistics object belonging to the
 * given engine. The SaveData methods defined here write to the shared SaveManager::RestartValue,
 * which must point to an object before they run.
 */
#include "progress/SaveLinks.h"

#include "platform/core/Installed.h"
#include "progress/SaveManager.h"

namespace progress {

// Clears the crystal counts and the pending shield, skin and skill rewards. The start screen, the
// local flag and the result texts keep their values.
void SaveData::ResetRound() {
    auto& rv = *SaveManager::RestartValue;
    rv.CrystalsCount = 0;
    rv.YellowCrystalsCount = 0;
    rv.winShieldId = 0;
    rv.winSkinId = 0;
    rv.winSkill.reset();
}

void SaveData::SetStartScreen(StartScreen s) { SaveManager::RestartValue->StartScreen = s; }

// Overwrites the crystal counts instead of adding to them, and leaves the reward fields alone. The
// skin goes through a SkinId call, unlike the plainly assigned fields.
void SaveData::SetLocalResult(const LocalResultValues& v) {
    auto& rv = *SaveManager::RestartValue;
    rv.CrystalsCount = v.crystalsCount;
    rv.YellowCrystalsCount = v.yellowCrystalsCount;
    rv.IsLocal = v.isLocal;
    rv.SkinId(v.skinId);
    rv.resultTitle = v.title;
    rv.resultDetail = v.detail;
}

namespace {

// Both helpers look the object up on every call, so no reference is kept from one engine to
// another.
SaveData& Save(platform::Engine& e) { return platform::Use<SaveData>(e); }
Statistics& Stats(platform::Engine& e) { return platform::Use<Statistics>(e); }

}  // namespace

void SaveLinks::AddAndSaveCrystals(platform::Engine& e, int n) { Save(e).AddAndSaveCrystals(n); }
void SaveLinks::SaveProgress(platform::Engine& e) { Save(e).SaveProgress(); }
std::vector<int> SaveLinks::AvailablePlanets(platform::Engine& e) { return Save(e).AvailablePlanets(); }
void SaveLinks::UnlockPlanet(platform::Engine& e, int id) { Save(e).UnlockPlanet(id); }
int SaveLinks::YellowCrystalsOnRound(platform::Engine& e) { return Save(e).YellowCrystalsOnRound(); }
void SaveLinks::ResetRound(platform::Engine& e) { Save(e).ResetRound(); }
void SaveLinks::SetStartScreen(platform::Engine& e, StartScreen s) { Save(e).SetStartScreen(s); }
void SaveLinks::SetLocalResult(platform::Engine& e, const LocalResultValues& v) { Save(e).SetLocalResult(v); }
void SaveLinks::FirstGameStarted(platform::Engine& e) { Stats(e).FirstGameStarted(); }
void SaveLinks::FirstGameCompleted(platform::Engine& e) { Stats(e).FirstGameCompleted(); }
void SaveLinks::CountLocalGame(platform::Engine& e, const LocalGameCount& c) { Stats(e).CountLocalGame(c); }
void SaveLinks::ShieldSelectedOnline(platform::Engine& e, const std::string& shortDescription) {
    Stats(e).ShieldSelectedOnline(shortDescription);
}

}  // namespace progress
