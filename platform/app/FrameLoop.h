// Who runs the frames: the native game loops in its own main, a web page runs one frame per
// animation frame of the browser (or, in simulated time, slices of frames between them) and
// must return to the browser in between. GameWindow::Run hands its frame to RunFrameLoop.
#pragma once

#include <functional>

namespace platform {

struct FrameLoopCalls {
    std::function<bool()> frame;  // one frame; false once the run is over
    std::function<void()> pace;   // waits until the next frame is due (real-time runs, native)
    std::function<int()> finish;  // the run's exit code, after frame said false
    bool realTime = true;         // false: simulated time, frames as fast as they run
};

/// Native: runs frames until one says the run is over and returns finish(). In the browser it
/// never returns: the page calls the frames, and the exit code goes to the page's onGameExit.
/// What the frames use must outlive the call (the browser keeps main's stack for them).
int RunFrameLoop(FrameLoopCalls calls);

}  // namespace platform
