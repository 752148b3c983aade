// The pause overlay of the local match scenes: a stop button (stopScreen) that opens a menu
// (menuScreen) with resume and exit. Pausing a local match stops the game clock; exit returns
// to the main menu's mode selection without recording the match. Buttons reach the handlers
// through the interface actions "F2lScreenUI.OnStopButton", ".OnResumeButton", ".OnExitButton".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
template <class T>
class Fields;
}  // namespace platform

namespace flow {

class F2lScreenUI : public platform::Component {
  public:
    platform::Ref<platform::Object> stopScreen;
    platform::Ref<platform::Object> menuScreen;
    platform::Ref<platform::Object> timerScreen;
    bool scoreMode = false;

    static void Reflect(platform::Fields<F2lScreenUI>& f);

    void Start() override;
    /// Escape or P opens the pause menu, and closes it again.
    void Update() override;
    bool IsPaused() const;
    void OnStopButton();
    void OnResumeButton();
    void OnExitButton();
};

}  // namespace flow
