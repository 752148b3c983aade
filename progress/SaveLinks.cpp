#include "progress/SaveLinks.h"

namespace progress {

void SaveLinks::AddAndSaveCrystals(int n) {
    if (addAndSaveCrystals) addAndSaveCrystals(n);
}
void SaveLinks::SaveProgress() {
    if (saveProgress) saveProgress();
}
std::vector<int> SaveLinks::AvailablePlanets() {
    return availablePlanets ? availablePlanets() : std::vector<int>{1};
}
void SaveLinks::UnlockPlanet(int id) {
    if (unlockPlanet) unlockPlanet(id);
}
int SaveLinks::YellowCrystalsOnRound() { return yellowCrystalsOnRound ? yellowCrystalsOnRound() : 0; }
void SaveLinks::ResetRound() {
    if (resetRound) resetRound();
}
void SaveLinks::SetStartScreen(StartScreen s) {
    if (setStartScreen) setStartScreen(s);
}
void SaveLinks::SetLocalResult(const LocalResultValues& v) {
    if (setLocalResult) setLocalResult(v);
}
void SaveLinks::CampaignLevelEnded(bool isWin) {
    if (campaignLevelEnded) campaignLevelEnded(isWin);
}
void SaveLinks::FirstGameStarted() {
    if (firstGameStarted) firstGameStarted();
}
void SaveLinks::FirstGameCompleted() {
    if (firstGameCompleted) firstGameCompleted();
}
void SaveLinks::CountLocalGame(const LocalGameCount& c) {
    if (countLocalGame) countLocalGame(c);
}
void SaveLinks::ShieldSelectedOnline(const std::string& shortDescription) {
    if (shieldSelectedOnline) shieldSelectedOnline(shortDescription);
}

void SaveLinks::Reset() {
    addAndSaveCrystals = {};
    saveProgress = {};
    availablePlanets = {};
    unlockPlanet = {};
    yellowCrystalsOnRound = {};
    resetRound = {};
    setStartScreen = {};
    setLocalResult = {};
    campaignLevelEnded = {};
    firstGameStarted = {};
    firstGameCompleted = {};
    countLocalGame = {};
    shieldSelectedOnline = {};
}

}  // namespace progress
