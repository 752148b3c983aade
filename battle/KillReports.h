// What a campaign level counts: the arena and the battle report each kill that a win
// criterion can name, and the level's runner (the campaign, a higher layer) listens. Reached
// per engine (engine.Service<KillReports>()), so two engines in one test never share counts.
// Callers report only while a campaign level runs (MatchContext::IsTraining(engine())); with nobody
// listening a report does nothing. Main thread only.
#pragma once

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
    class Listener {
      public:
        virtual ~Listener() = default;
        virtual void OnKill(Kill k) = 0;
    };

    explicit KillReports(platform::Engine&) {}

    void Listen(Listener* l) { listener_ = l; }
    /// Stops listening if `l` is the listener.
    void Forget(Listener* l) {
        if (listener_ == l) listener_ = nullptr;
    }
    void Report(Kill k) {
        if (listener_) listener_->OnKill(k);
    }

  private:
    Listener* listener_ = nullptr;
};

}  // namespace battle
