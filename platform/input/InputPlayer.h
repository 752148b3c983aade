#pragma once
// Feeds an input script into an Input as game time advances: Update(t) feeds,
// in script order, every event scheduled at or before t that has not been fed
// yet. Call it where the live loop feeds SDL events, before BeginFrame.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/input/InputEvent.h"

namespace platform {

class Input;

class InputPlayer {
  public:
    explicit InputPlayer(std::vector<TimedInputEvent> events);
    // Throws InputDataError for a missing or bad script.
    static InputPlayer FromFile(const std::string& path);

    // Returns how many events were fed this call.
    std::size_t Update(double gameTime, Input& input);

    bool Finished() const { return next_ >= events_.size(); }
    // Game time of the last event; 0 for an empty script.
    double EndTime() const { return events_.empty() ? 0.0 : events_.back().time; }
    const std::vector<TimedInputEvent>& Events() const { return events_; }

  private:
    std::vector<TimedInputEvent> events_;
    std::size_t next_ = 0;
};

}  // namespace platform
