#include "flow/RegisterFlow.h"

#include "battle/MatchContext.h"
#include "flow/F2lScreenUI.h"
#include "flow/GameManager.h"
#include "flow/GameManagerLocal2.h"
#include "flow/NetworkManager.h"
#include "flow/OnlineBot.h"
#include "flow/ServerManager.h"
#include "flow/TrainingManager.h"
#include "platform/core/Registry.h"
#include "platform/ui/UiActions.h"

namespace flow {

namespace {

void ConnectBattle() {
    using battle::MatchContext;
    MatchContext::isLocal = [] {
        NetworkManager* nm = NetworkManager::Instance.get();
        return nm ? nm->isLocal : true;
    };
    MatchContext::isTraining = [] {
        NetworkManager* nm = NetworkManager::Instance.get();
        return nm ? nm->isTraining : false;
    };
    MatchContext::timeSlowTimer = [] {
        NetworkManager* nm = NetworkManager::Instance.get();
        return nm ? nm->timeSlowTimer : 0.0f;
    };
    MatchContext::stopLocalGame = [] {
        if (NetworkManager* nm = NetworkManager::Instance.get()) nm->StopLocalGame();
    };
    MatchContext::stopOnlineGame = [] {
        if (NetworkManager* nm = NetworkManager::Instance.get()) nm->SendStopGame();
    };
    MatchContext::isMasterClient = [] {
        NetworkManager* nm = NetworkManager::Instance.get();
        return nm && !nm->isLocal && nm->IsMasterClient();
    };
    MatchContext::stopTraining = [](int isWin) {
        if (NetworkManager* nm = NetworkManager::Instance.get()) nm->StopTraining(isWin);
    };
    MatchContext::updateLeader = [] {
        if (NetworkManager* nm = NetworkManager::Instance.get()) nm->UpdateLeader();
    };
    MatchContext::manageSlowTime = [] {
        if (NetworkManager* nm = NetworkManager::Instance.get()) nm->ManageSlowTime();
    };
    MatchContext::localPlanets = [] {
        GameManagerLocal2* gm = GameManagerLocal2::Instance.get();
        return gm ? gm->Planets() : std::vector<battle::BattlePlanet*>{};
    };
}

}  // namespace

void RegisterFlowComponents() {
    auto& r = platform::ComponentRegistry::Get();
    r.Add<NetworkManager>("NetworkManager");
    r.Add<GameManagerLocal2>("GameManagerLocal2");
    r.Add<F2lScreenUI>("F2lScreenUI");
    r.Add<TrainingManager>("TrainingManager");
    r.Add<ServerManager>("ServerManager");
    r.Add<GameManager>("GameManager");
    r.Add<OnlineBot>("OnlineBot");
    NetworkManager::RegisterRpcs();
    GameManager::RegisterRpcs();
    platform::UiActions::Register<F2lScreenUI>("F2lScreenUI.OnStopButton", &F2lScreenUI::OnStopButton);
    platform::UiActions::Register<F2lScreenUI>("F2lScreenUI.OnResumeButton", &F2lScreenUI::OnResumeButton);
    platform::UiActions::Register<F2lScreenUI>("F2lScreenUI.OnExitButton", &F2lScreenUI::OnExitButton);
    ConnectBattle();
}

}  // namespace flow
