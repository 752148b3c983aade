// Whether the application runs in the foreground, per engine (Engine::Service<AppLifecycle>()).
// The window reports what the system says: the app sent to the background or back, the
// window minimised or restored. Game code listens for the changes; tests and tools report
// them by hand. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Signal.h"

namespace platform {

class Engine;

class AppLifecycle {
  public:
    explicit AppLifecycle(Engine&) {}

    /// fn(paused) is called on every change while owner lives.
    void Listen(const std::weak_ptr<LifeToken>& owner, std::function<void(bool paused)> fn) {
        changes_.Connect(owner, std::move(fn));
    }
    /// Reports the application paused (true) or resumed (false); the state it is already in
    /// is not reported again.
    void SetPaused(bool paused) {
        if (paused == paused_) return;
        paused_ = paused;
        changes_.Emit(paused);
    }
    bool Paused() const { return paused_; }

  private:
    Signal<bool> changes_;
    bool paused_ = false;
};

}  // namespace platform
