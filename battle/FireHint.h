// How a seat fires, written once beside its planet at a new player's first match: "TAP ... OR
// PRESS SPACE". It faces the planet's reader and fades out after the planet's first shots (or
// when the planet is gone). Presentation only: it never changes the match.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class Engine;
class Text;
template <class T>
class Fields;
}  // namespace platform

namespace battle {

class BattlePlanet;

class FireHint : public platform::Component {
  public:
    platform::Ref<platform::Text> label;
    /// Shots the planet fires before the hint fades.
    int shotsToLearn = 2;
    /// Seconds of the fade, game time.
    float fadeTime = 0.6f;
    /// World units from the planet's centre along its reader's up.
    float distance = 2.6f;
    platform::Ref<BattlePlanet> planet;
    static void Reflect(platform::Fields<FireHint>& f);

    /// Where a seat's touch zone is: the whole screen (one person), their half, their corner.
    enum class Zone { WholeScreen, Side, Corner };
    /// The words for a seat whose fire key is key (empty: none); a corner's are short, for the
    /// four-player screen.
    static std::string Words(const std::string& key, Zone zone);
    /// The first keyboard key that fires for seat (1 to 4) in the current input; empty for none.
    static std::string KeyName(int seat);
    /// Shows words beside planet from the template "Texts/FireHint"; null without it.
    static FireHint* Show(platform::Engine& e, BattlePlanet& planet, const std::string& words);

    void Update() override;

  private:
    int lastShots_ = -1;
    int fired_ = 0;
    float fading_ = -1;
};

}  // namespace battle
