/*
 * Plays a whole run in one blocking loop: the session's input, a fixed-step clock, no surface and
 * silent audio make up the platform each frame runs on, and the loop ends when the session says
 * so.
 */
#include "app/headless_game.h"

#include <chrono>
#include <cstdio>

#include "app/frame_stats.h"
#include "app/game_session.h"
#include "app/stats_report.h"
#include "engine/audio/audio_output.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "engine/platform/game_frame.h"

namespace brimtol {

int HeadlessGame::Run() {
    GameSession session(options_, platform_);
    session.Begin();
    engine::FixedStepClock clock(session.FrameStep());
    engine::NoSurface surface;
    // A silent output still moves the sources on, so sounds end as if they were heard.
    engine::SilentAudioOutput audio;
    const engine::Platform platform{session.input(), clock, surface, audio};
    FrameStats stats(static_cast<std::size_t>(options_.frames.value_or(36000)));
    engine::Runtime& runtime = session.runtime();
    while (session.Running()) {
        const double gameTime = runtime.GameTime();
        const std::size_t allocationsBefore = engine::HeapAllocationCount();
        const auto start = std::chrono::steady_clock::now();
        engine::RunFrame(session.context(), platform);
        session.AfterFrame();
        const double work =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The arguments are worked out before Add runs, so what Add itself allocates is not
        // charged to the frame: a count going from 500 to 512 is recorded as 12.
        stats.Add(gameTime, work, 0, 0, engine::HeapAllocationCount() - allocationsBefore);
        if (runtime.FrameCount() == 1) {
            stats.SetFirstFrameMs(std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - started_)
                                      .count());
        }
    }
    // Printed before Finish, so the JSON line comes out even when the replay cannot be written and
    // the exit status is 2.
    PrintReport(session.Summary(), options_.stats ? &stats : nullptr);
    return session.Finish();
}

}  // namespace brimtol
