#pragma once
// Writes the events an Input takes to an input script, one line per event,
// stamped with the game time the caller last set. Call SetTime(t) before
// feeding the events of the frame that will run at game time t; replaying
// with InputPlayer::Update(t) at the same point gives the same frames. The
// recorder must be detached (or destroyed) before the Input it watches.

#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/input/InputEvent.h"

namespace platform {

class Input;

class InputRecorder {
  public:
    // Writes to a file, replacing it; throws InputDataError when it cannot be opened.
    explicit InputRecorder(const std::string& path);
    // Writes to a stream the caller owns and keeps alive.
    explicit InputRecorder(std::ostream& out);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Records every event `input` takes from now on (replaces its listener).
    void Attach(Input& input);
    void Detach();

    void SetTime(double gameTime) { time_ = gameTime; }
    double Time() const { return time_; }

    // Writes one event at the current time and flushes it, so a session that
    // ends abruptly keeps its script.
    void Record(const InputEvent& event);
    int EventsWritten() const { return written_; }
    // False once a write failed.
    bool Good() const;

  private:
    std::unique_ptr<std::ofstream> file_;
    std::ostream* out_;
    Input* attached_ = nullptr;
    double time_ = 0.0;
    int written_ = 0;
};

}  // namespace platform
