// The menu's sky makes room for the screen that is open: a planet or moon drifting through the
// sky never passes behind a line of text written on the sky itself (one with no button or
// solid panel under it). When a screen opens, each body's place glides to the nearest spot from
// its home where the body's whole drift stays clear of that screen's texts; on a screen with
// room that is its home.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {
template <class T>
class Fields;
}  // namespace platform

namespace menu {

class SkyRoom : public platform::Component {
  public:
    /// The places of the bodies: each holds one drifting picture (SpriteRenderer and
    /// AmbientMotion) and is what moves aside.
    std::vector<platform::Ref<platform::Object>> places;
    /// Seconds a body takes to glide to its spot for a newly opened screen.
    float glideSeconds = 0.8f;
    static void Reflect(platform::Fields<SkyRoom>& f);

    void Start() override;
    void Update() override;
    /// Sends every body toward its spot for screen (home when screen is null).
    void MakeRoomFor(platform::Object* screen);

  private:
    std::vector<platform::Vec3> home_;
    std::vector<platform::Vec2> from_, to_;
    float glide_ = 1;  // 0 to 1 along the way from from_ to to_
    platform::Ref<platform::Object> roomFor_;
    bool started_ = false;
};

void RegisterSkyRoom();

}  // namespace menu
