// What a campaign level counts: the arena and the battle report each kill that a win
// criterion can name, and the level's runner (the campaign, a higher layer) listens. Reached
// per engine (engine.Service<KillReports>()), so two engines in one test never share counts.
// Callers report only while a campaign level runs (MatchContext::IsTraining(engine())); with nobody
// listening a report does nothing. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/Signal.h"

namespace platform {
class Engine;
}

namespace battle {

enum class Kill {
    Bot,       // a computer planet lost its last life
    Tesla,     // a Tesla was destroyed
    Ufo,       // a UFO-controlled object was destroyed
    Asteroid,  // an asteroid that is neither UFO-controlled nor a mine was destroyed
    Bonus,     // a bonus pickup was hit
};

class KillReports {
  public:
    explicit KillReports(platform::Engine&) {}

    /// fn hears every kill while owner lives.
    void Listen(const std::weak_ptr<platform::LifeToken>& owner, std::function<void(Kill)> fn) {
        kills_.Connect(owner, std::move(fn));
    }
    void Report(Kill k) { kills_.Emit(k); }

  private:
    platform::Signal<Kill> kills_;
};

}  // namespace battle
