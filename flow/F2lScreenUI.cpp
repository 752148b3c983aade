#include "flow/F2lScreenUI.h"

#include "flow/NetworkManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/CurrentInput.h"
#include "progress/SaveLinks.h"

namespace flow {

namespace {

// A reference that yields no object is skipped, so a scene may leave a screen unset.
void Show(const platform::Ref<platform::Object>& o, bool on) {
    if (platform::Object* obj = o.get()) obj->SetActive(on);
}

}  // namespace

void F2lScreenUI::Reflect(platform::Fields<F2lScreenUI>& f) {
    f("stopScreen", &F2lScreenUI::stopScreen);
    f("menuScreen", &F2lScreenUI::menuScreen);
    f("timerScreen", &F2lScreenUI::timerScreen);
    f("scoreMode", &F2lScreenUI::scoreMode);
}

void F2lScreenUI::Start() {
    if (scoreMode) Show(timerScreen, true);
}

bool F2lScreenUI::IsPaused() const {
    const platform::Object* m = menuScreen.get();
    return m && m->ActiveSelf();
}

void F2lScreenUI::Update() {
    platform::Input* in = platform::CurrentInput();
    if (!in || !(in->KeyPressed("Escape") || in->KeyPressed("P"))) return;
    if (IsPaused())
        OnResumeButton();
    else
        OnStopButton();
}

void F2lScreenUI::OnStopButton() {
    NetworkManager* nm = NetworkManager::Instance.get();
    // Online matches keep running while one player looks at the menu.
    if (!nm || nm->IsLocalPlay()) engine().timeScale = 0;
    Show(stopScreen, false);
    Show(menuScreen, true);
    if (scoreMode) Show(timerScreen, false);
}

void F2lScreenUI::OnResumeButton() {
    Show(stopScreen, true);
    Show(menuScreen, false);
    if (scoreMode) Show(timerScreen, true);
    engine().timeScale = 1;
}

void F2lScreenUI::OnExitButton() {
    progress::SaveLinks::SetStartScreen(engine(), progress::StartScreen::ModeSelectScreen);
    engine().timeScale = 1;
    NetworkManager* nm = NetworkManager::Instance.get();
    // A level tried from the editor goes back to the editor, as its end does.
    if (nm && nm->IsTraining() && nm->trainingReturnScene != "Lobby") {
        nm->ChangeScene(nm->trainingReturnScene);
        return;
    }
    // Online the player leaves the room first (added with online play).
    if (nm)
        nm->ChangeScene("Lobby");
    else
        engine().LoadScene("Lobby");
}

}  // namespace flow
