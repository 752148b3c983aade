// Timed routines as C++20 coroutines. A routine is a function returning Routine that
// co_awaits WaitSeconds (scaled game time), WaitRealSeconds (real time), NextFrame(),
// WaitUntil(pred) or another Routine. Start it with Component::StartRoutine: it runs at
// once up to its first wait and is resumed by the engine after each frame's updates.
// A routine ends with its component: it is never resumed once the component is destroyed
// or its object deactivated.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Compat.h"

namespace platform {

struct RoutineState;

struct WaitCondition {
    enum class Kind { None, Scaled, Real, Frame, Until, Child } kind = Kind::None;
    double until = 0;                     // Scaled/Real: clock value to wake at
    long long frame = 0;                  // Frame: wake on a frame after this one
    std::function<bool()> pred;           // Until
    std::shared_ptr<RoutineState> child;  // Child: wake when it has finished
};

class Routine {
  public:
    struct promise_type {
        WaitCondition wait;
        std::exception_ptr exception;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

    // Awaiting a routine runs it as a child; the parent resumes once the child has ended.
    struct ChildAwaiter {
        Routine* child;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{this}; }

  private:
    Handle h_;
};

/// Waits s seconds of scaled game time (stalls while the time scale is 0).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
/// Waits s seconds of real time, whatever the time scale.
struct WaitRealSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
/// Waits until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
/// Waits until pred() returns true (checked once per frame).
struct WaitUntil {
    std::function<bool()> pred;
    bool await_ready() const { return pred(); }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = {WaitCondition::Kind::Until, 0, 0, pred, {}};
    }
    void await_resume() const noexcept {}
};

/// A started routine; a default RoutineHandle refers to none.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : s_(std::move(s)) {}
    /// True while the routine has neither finished nor been stopped.
    bool Running() const;
    /// Stops the routine; safe to call on a finished or empty handle.
    void Stop();

  private:
    std::weak_ptr<RoutineState> s_;
};

}  // namespace platform
