// The damage of a hit, written where the shot landed: it rises a little along its own up axis
// and fades out, then removes itself. It never covers the bars and badges of the planet it
// was shown for (clearOf): born on them, it steps off them first. Presentation only.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {
template <class T>
class Fields;
class Text;
}  // namespace platform

namespace battle {

class DamageText : public platform::Component {
  public:
    platform::Ref<platform::Text> label;
    /// Seconds shown, in game time.
    float lifeTime = 0.9f;
    /// World units risen over the whole life.
    float rise = 0.6f;
    /// The planet whose display the text keeps clear of; none for no such planet.
    platform::Ref<platform::Object> clearOf;
    static void Reflect(platform::Fields<DamageText>& f);

    void Show(const std::string& text, platform::Color clr);
    void Start() override;
    void Update() override;

  private:
    float age_ = 0;
    platform::Color color_{};
};

}  // namespace battle
