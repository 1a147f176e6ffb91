#pragma once

#include <cstddef>
#include <exception>
#include <utility>

#include "engine/core/coroutine_shim.h"
#include "engine/core/routine_frame_pool.h"

namespace engine {

// What a suspended routine waits for.
enum class WaitKind { None, Frame, Seconds, FixedStep };

// A resumable routine: a C++20 coroutine returning Routine, started with
// Component::StartCoroutine. It runs at once up to its first co_await; see
// WaitFrame, WaitSeconds and WaitFixedStep. Destroying an unstarted Routine
// destroys its frame without running it.
class Routine {
  public:
    struct promise_type {
        WaitKind waitKind = WaitKind::None;
        double waitSeconds = 0.0;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        static void* operator new(std::size_t size) { return RoutineFramePool::Allocate(size); }
        static void operator delete(void* frame, std::size_t size) {
            RoutineFramePool::Free(frame, size);
        }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    Handle Release() { return std::exchange(handle_, {}); }

  private:
    explicit Routine(Handle handle) : handle_(handle) {}
    void Reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept {
        handle.promise().waitKind = kind;
        handle.promise().waitSeconds = seconds;
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the next frame, after Update (step 5 of the frame).
struct WaitFrame {
    detail::WaitAwaiter operator co_await() const noexcept { return {WaitKind::Frame, 0.0}; }
};

// Resumes in the first later frame in which at least `seconds` of game time have
// passed since the wait began; 0 means the next frame.
struct WaitSeconds {
    double seconds = 0.0;
    detail::WaitAwaiter operator co_await() const noexcept { return {WaitKind::Seconds, seconds}; }
};

// Resumes right after the next physics step.
struct WaitFixedStep {
    detail::WaitAwaiter operator co_await() const noexcept { return {WaitKind::FixedStep, 0.0}; }
};

}  // namespace engine
