// The page's frame loop: the browser calls Step once per animation frame; a run in simulated
// time (headless) runs frames for a slice of a few milliseconds each time and yields at once
// (setImmediate-like timing), so the page keeps answering while the run goes as fast as it can.
#include "platform/app/FrameLoop.h"

#include <emscripten.h>

namespace platform {

namespace {

constexpr double kSliceMs = 25;

struct PageLoop {
    FrameLoopCalls calls;
    bool timingSet = false;
    bool shown = false;
};

// The page lifts its loading screen at the first frame and notes when it came.
void FirstFrame(PageLoop& loop) {
    loop.shown = true;
    EM_ASM({
        if (Module.spinshot && Module.spinshot.firstFrame) Module.spinshot.firstFrame();
    });
}

void End(PageLoop& loop) {
    emscripten_cancel_main_loop();
    const int code = loop.calls.finish();
    EM_ASM(
        {
            if (Module.onGameExit) Module.onGameExit($0);
        },
        code);
}

void Step(void* arg) {
    auto& loop = *static_cast<PageLoop*>(arg);
    if (loop.calls.realTime) {
        if (!loop.calls.frame())
            End(loop);
        else if (!loop.shown)
            FirstFrame(loop);
        return;
    }
    if (!loop.shown) FirstFrame(loop);
    if (!loop.timingSet) {
        loop.timingSet = true;
        emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    }
    const double start = emscripten_get_now();
    do {
        if (!loop.calls.frame()) {
            End(loop);
            return;
        }
    } while (emscripten_get_now() - start < kSliceMs);
}

}  // namespace

int RunFrameLoop(FrameLoopCalls calls) {
    static PageLoop loop;
    loop.calls = std::move(calls);
    // Never returns: main's stack, with the engine and the window, stays as it is.
    emscripten_set_main_loop_arg(Step, &loop, 0, 1);
    return 0;
}

}  // namespace platform
