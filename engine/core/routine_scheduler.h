#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

class Component;

// Runs the routines of all components: starts them, resumes them at the frame's
// wait points and destroys them when their owner goes inactive or is destroyed.
// A routine that is killed while it is running is destroyed as soon as it yields.
class RoutineScheduler {
  public:
    struct Clock {
        std::int64_t frame = 0;
        double time = 0.0;
        std::int64_t physicsStep = 0;
    };

    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    void Start(Component& owner, Routine routine, const Clock& now);
    // Step 5 of a frame: routines waiting for a frame or for time.
    void ResumeFrameWaits(const Clock& now);
    // Right after a physics step: routines waiting for it.
    void ResumeFixedStepWaits(const Clock& now);
    void KillOwnedBy(const Component& owner);
    void KillAll();
    std::size_t LiveCount() const;

  private:
    struct Entry {
        Routine::Handle handle;
        Component* owner = nullptr;
        WaitKind kind = WaitKind::None;
        double seconds = 0.0;
        Clock since;
        bool running = false;
        bool killed = false;
    };

    void Resume(std::size_t index, const Clock& now);
    bool IsDue(const Entry& entry, const Clock& now) const;
    void Compact();

    std::vector<Entry> entries_;
    int passDepth_ = 0;
};

}  // namespace engine
