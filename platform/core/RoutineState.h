// Engine-internal bookkeeping of one started routine.
#pragma once

#include <memory>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {

class Component;

struct RoutineState : std::enable_shared_from_this<RoutineState> {
    Routine::Handle h;
    std::weak_ptr<LifeToken> owner;
    Component* ownerPtr = nullptr;
    bool done = false, stopped = false, running = false;

    /// Stops the routine; its frame is freed now, or right after it yields if it is running.
    void Stop() {
        stopped = true;
        if (h && h.promise().wait.child) h.promise().wait.child->Stop();
        if (!running) Release();
    }
    void Release() {
        if (h) {
            auto hh = h;
            h = {};
            hh.destroy();
        }
    }
    ~RoutineState() { Release(); }
};

}  // namespace platform
