/*
 * Replays timed events into an Input through an index that only moves forward.
 */
#include "platform/input/InputPlayer.h"

#include <utility>

#include "platform/input/Input.h"
#include "platform/input/InputScript.h"

namespace platform {

InputPlayer::InputPlayer(std::vector<TimedInputEvent> events) : events_(std::move(events)) {}

InputPlayer InputPlayer::FromFile(const std::string& path) { return InputPlayer(LoadInputScript(path)); }

std::size_t InputPlayer::Update(double gameTime, Input& input) {
    std::size_t fed = 0;
    // Stops at the first later event, so events_ must be in time order.
    while (next_ < events_.size() && events_[next_].time <= gameTime) {
        input.Feed(events_[next_].event);
        ++next_;
        ++fed;
    }
    return fed;
}

}  // namespace platform
