/*
 * Enters the flow's components in the component registry by name, after the progress components,
 * then registers the remote calls of NetworkManager and GameManager and the button actions of
 * F2lScreenUI.
 */
#include "flow/RegisterFlow.h"

#include "flow/F2lScreenUI.h"
#include "flow/GameManager.h"
#include "flow/GameManagerLocal2.h"
#include "flow/NetworkManager.h"
#include "flow/OnlineBot.h"
#include "flow/ServerManager.h"
#include "flow/TrainingManager.h"
#include "platform/core/Registry.h"
#include "platform/ui/UiActions.h"
#include "progress/RegisterProgress.h"

namespace flow {

void RegisterFlowComponents() {
    progress::RegisterProgressComponents();
    auto& r = platform::ComponentRegistry::Get();
    // Each string is a key independent of the C++ name: renaming a class leaves its key as it was,
    // and lookups by that key depend on it staying so.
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
}

}  // namespace flow
