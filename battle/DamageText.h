// The damage of a hit, written where the shot landed: it rises a little along its own up axis
// and fades out, then removes itself. Presentation only.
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
    static void Reflect(platform::Fields<DamageText>& f);

    void Show(const std::string& text, platform::Color clr);
    void Update() override;

  private:
    float age_ = 0;
    platform::Color color_{};
};

}  // namespace battle
