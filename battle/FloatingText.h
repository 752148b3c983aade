// A floating text that rises from a hit and glides toward the planet that earned it; the
// shared behaviour of ScoreText and BonusText. It removes itself 1.5 s (game time) after it
// starts, and turns upside down when its target sits higher on the screen, so the player at
// the top can read it. It never leaves the screen, however near an edge it starts, and never
// covers its planet: it stops short of the planet's body and of its bars, badges and score.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {
template <class T>
class Fields;
class Text;
}  // namespace platform

namespace battle {

class FloatingText : public platform::Component {
  public:
    platform::Ref<platform::Text> textDisplay;
    bool _hasTarget = false;
    platform::Ref<platform::Object> _target;
    /// World units about the target's centre kept free for its body and shields.
    float keepClear = 1.2f;

    /// Targets the online planet of playerId; -1 means no target. Online play is not built
    /// yet, so no player id names a planet and the text stays where it is.
    void StartText(int playerId);
    /// Targets player (a planet's object); null means no target.
    void StartText(platform::Object* player);
    void SetText(const std::string& txt, platform::Color clr);

    void Start() override;
    void Update() override;
    void DestroySelf();

  protected:
    template <class T>
    static void ReflectCommon(platform::Fields<T>& f) {
        f("textDisplay", &T::textDisplay);
        f("keepClear", &T::keepClear);
    }

  private:
    std::vector<FloatingText*> others_;  // kept between frames: the texts of the engine
    void TurnToTarget();
    /// Holds the text's box inside the camera's view, so a text born near an edge is read whole.
    void KeepOnScreen();
    /// Moves a text born over its target's body or display straight away from the target
    /// until it covers neither.
    void StepOffTarget();
};

}  // namespace battle
