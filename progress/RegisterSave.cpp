#include "progress/RegisterSave.h"

#include "battle/MatchContext.h"
#include "platform/core/Registry.h"
#include "progress/SaveLinks.h"
#include "progress/SaveManager.h"
#include "progress/StatManager.h"

namespace progress {

namespace {

SaveManager* Save() { return SaveManager::Instance.get(); }
StatManager* Stats() { return StatManager::Instance.get(); }

void ConnectLinks() {
    SaveLinks::addAndSaveCrystals = [](int n) {
        if (SaveManager* s = Save()) s->AddAndSaveCrystals(n);
    };
    SaveLinks::saveProgress = [] {
        if (SaveManager* s = Save()) s->SaveProgress();
    };
    SaveLinks::availablePlanets = []() -> std::vector<int> {
        SaveManager* s = Save();
        return s ? s->availablePlanetsId : std::vector<int>{1};
    };
    SaveLinks::unlockPlanet = [](int id) {
        if (SaveManager* s = Save()) s->UnlockPlanet(id);
    };
    SaveLinks::yellowCrystalsOnRound = [] {
        SaveManager* s = Save();
        return s ? s->yellowCrystalsOnRound : 0;
    };
    // RestartValue is static, so the menu values are kept even without a live manager.
    SaveLinks::resetRound = [] {
        if (SaveManager* s = Save()) {
            s->ResetRound();
        } else {
            SaveManager::RestartValue.CrystalsCount = 0;
            SaveManager::RestartValue.YellowCrystalsCount = 0;
            SaveManager::RestartValue.winShieldId = 0;
            SaveManager::RestartValue.winSkinId = 0;
            SaveManager::RestartValue.winSkill.reset();
        }
    };
    SaveLinks::setStartScreen = [](StartScreen screen) { SaveManager::RestartValue.StartScreen = screen; };
    SaveLinks::setLocalResult = [](const LocalResultValues& v) {
        auto& rv = SaveManager::RestartValue;
        rv.CrystalsCount = v.crystalsCount;
        rv.YellowCrystalsCount = v.yellowCrystalsCount;
        rv.IsLocal = v.isLocal;
        rv.SkinId(v.skinId);
        rv.resultTitle = v.title;
        rv.resultDetail = v.detail;
    };
    SaveLinks::firstGameStarted = [] {
        if (StatManager* m = Stats()) m->FirstGameStarted(true);
    };
    SaveLinks::firstGameCompleted = [] {
        if (StatManager* m = Stats()) m->FirstGameCompleted(true);
    };
    SaveLinks::countLocalGame = [](const LocalGameCount& c) {
        if (StatManager* m = Stats())
            m->CountLocalGame(c.crystalsAcquired, c.againstComputer, c.computerBeaten);
    };
    SaveLinks::shieldSelectedOnline = [](const std::string& name) {
        if (StatManager* m = Stats()) m->ShieldSelectedOnline(name);
    };

    battle::MatchContext::savedSkills = []() -> battle::SkillList {
        SaveManager* s = Save();
        return s ? s->skillList : battle::SkillList{};
    };
    battle::MatchContext::addYellowCrystal = [] {
        if (SaveManager* s = Save()) s->AddYellowCrystal();
    };
}

}  // namespace

void RegisterSaveComponents(platform::ComponentRegistry& r) {
    r.Add<SaveManager>("SaveManager");
    r.Add<StatManager>("StatManager");
    ConnectLinks();
}

}  // namespace progress
