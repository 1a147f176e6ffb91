/*
 * Owns the coroutine frames of started routines, each in an entry with its owner, its wait and the
 * clock reading at which that wait began. Start and the two resume passes all run routines through
 * Resume, which either records the next wait or destroys the finished frame. A routine may start
 * or kill others while it runs, so entries are only emptied during a pass. They are erased once
 * passDepth_ is back at 0, which keeps the indices in use valid.
 */
#include "engine/core/routine_scheduler.h"

#include <algorithm>

namespace engine {

namespace {
// Game time is a sum of frame steps; a wait of 0.1 s at 1/60 s per frame must end
// after six frames even when the sum lands a rounding error short of 0.1.
constexpr double kTimeTolerance = 1e-6;
}  // namespace

RoutineScheduler::RoutineScheduler() {
    entries_.reserve(256);
}

RoutineScheduler::~RoutineScheduler() {
    KillAll();
}

void RoutineScheduler::Start(Component& owner, Routine routine, const Clock& now) {
    // From here the scheduler owns the frame and must destroy it itself.
    Routine::Handle handle = routine.Release();
    if (!handle) {
        return;
    }
    entries_.push_back({handle, &owner, WaitKind::None, 0.0, now, false, false});
    ++passDepth_;
    Resume(entries_.size() - 1, now);
    --passDepth_;
    if (passDepth_ == 0) {
        Compact();
    }
}

void RoutineScheduler::Resume(std::size_t index, const Clock& now) {
    Routine::Handle handle = entries_[index].handle;
    entries_[index].running = true;
    handle.resume();
    // The routine may have started others, so the vector may have moved.
    Entry& entry = entries_[index];
    entry.running = false;
    // A coroutine may be destroyed only while suspended, so a kill made during its run is carried
    // out here.
    if (entry.killed || handle.done()) {
        handle.destroy();
        entry.handle = {};
        return;
    }
    entry.kind = handle.promise().waitKind;
    entry.seconds = handle.promise().waitSeconds;
    entry.since = now;
}

bool RoutineScheduler::IsDue(const Entry& entry, const Clock& now) const {
    switch (entry.kind) {
        case WaitKind::Frame:
            return now.frame > entry.since.frame;
        case WaitKind::Seconds:
            // The frame test keeps a wait begun earlier in this frame, even one of 0 seconds, from
            // ending in the same frame.
            return now.frame > entry.since.frame &&
                   now.time - entry.since.time + kTimeTolerance >= entry.seconds;
        case WaitKind::FixedStep:
            return now.physicsStep > entry.since.physicsStep;
        // A routine still in its first run has not recorded a wait yet.
        case WaitKind::None:
            return false;
    }
    return false;
}

void RoutineScheduler::ResumeFrameWaits(const Clock& now) {
    ++passDepth_;
    // Fixed before the loop: routines started during the pass are appended behind this count and
    // are not visited.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& entry = entries_[i];
        if (entry.handle && !entry.killed && entry.kind != WaitKind::FixedStep &&
            IsDue(entry, now)) {
            Resume(i, now);
        }
    }
    --passDepth_;
    if (passDepth_ == 0) {
        Compact();
    }
}

void RoutineScheduler::ResumeFixedStepWaits(const Clock& now) {
    ++passDepth_;
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& entry = entries_[i];
        if (entry.handle && !entry.killed && entry.kind == WaitKind::FixedStep &&
            IsDue(entry, now)) {
            Resume(i, now);
        }
    }
    --passDepth_;
    if (passDepth_ == 0) {
        Compact();
    }
}

// Leaves the emptied entries in place, since a pass may be indexing the vector; a later Compact
// removes them.
void RoutineScheduler::KillOwnedBy(const Component& owner) {
    for (Entry& entry : entries_) {
        if (entry.owner != &owner || !entry.handle) {
            continue;
        }
        if (entry.running) {
            entry.killed = true;
        } else {
            // Destroying the frame runs the destructors of the routine's locals now.
            Routine::Handle handle = entry.handle;
            // Cleared first, so a destructor that kills this owner's routines again finds an empty
            // entry instead of destroying the frame twice.
            entry.handle = {};
            handle.destroy();
        }
    }
}

void RoutineScheduler::KillAll() {
    for (Entry& entry : entries_) {
        if (entry.handle && !entry.running) {
            Routine::Handle handle = entry.handle;
            entry.handle = {};
            handle.destroy();
        } else if (entry.handle) {
            entry.killed = true;
        }
    }
    // Within a pass, the outermost Start or resume pass compacts when it ends.
    if (passDepth_ == 0) {
        Compact();
    }
}

std::size_t RoutineScheduler::LiveCount() const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [](const Entry& e) { return e.handle && !e.killed; }));
}

void RoutineScheduler::Compact() {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handle; }),
        entries_.end());
}

}  // namespace engine
