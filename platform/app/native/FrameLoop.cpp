/*
 * Runs frames until one returns false, pacing only in real time, then returns finish()'s result.
 */
#include "platform/app/FrameLoop.h"

namespace platform {

int RunFrameLoop(FrameLoopCalls calls) {
    while (calls.frame()) {
        if (calls.realTime) calls.pace();
    }
    return calls.finish();
}

}  // namespace platform
