#include "app/windowed_game.h"

#include <chrono>
#include <memory>
#include <string>

#include "app/frame_stats.h"
#include "app/game_session.h"
#include "app/stats_report.h"
#include "content/scenes/pause_card_layout.h"
#include "content/sounds/sound_bank.h"
#include "engine/audio/audio_output.h"
#include "engine/core/log.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "engine/input/hold_control.h"
#include "engine/platform/desktop/desktop_clipboard.h"
#include "engine/platform/desktop/desktop_loop.h"
#include "engine/platform/desktop/desktop_window.h"
#include "engine/platform/pause_controller.h"

namespace brimtol {

namespace {

// An hour of frames at 60 per second.
constexpr std::size_t kUncappedStatsFrames = 216000;

engine::WindowDesc DescribeWindow(const CommandLine& options) {
    engine::WindowDesc desc;
    desc.width = options.width;
    desc.height = options.height;
    desc.fullscreen = options.fullscreen;
    // Measured frames pace themselves, so a swap never hides a wait in the work.
    desc.vsync = !options.stats;
    return desc;
}

}  // namespace

int WindowedGame::Run() {
    engine::WindowError error;
    std::unique_ptr<engine::DesktopWindow> window =
        engine::DesktopWindow::Open(DescribeWindow(options_), error);
    if (window == nullptr) {
        if (error.noDisplay) {
            engine::Log::Error(
                "no display found; run it under xvfb-run (xvfb-run make play) or use --headless");
        } else {
            engine::Log::Error(error.message);
        }
        return 2;
    }

    // Links the game passes on (a shared run) go to the window's clipboard.
    const engine::DesktopClipboard clipboard(*window);
    GameSession session(options_, platform_);
    session.SetWindowed(true);
    std::unique_ptr<engine::AudioOutput> audio = engine::OpenAudioOutput();
    // Only a device needs the sounds' samples; they are made away from the frames, so the first
    // frame waits for none of them. Without one the sources move through the clips by their
    // lengths alone.
    if (!audio->IsSilent()) {
        SoundBank::SynthesizeSharedInBackground();
    }
    // Play runs at a fixed step whatever the display does, so an attempt in the window is the
    // attempt its replay plays again; the pacer holds the frames to real time.
    engine::DesktopLoop::Settings settings;
    settings.fixedDeltaTime = session.FrameStep();
    engine::DesktopLoop loop(*window, session.context(), session.input(), *audio, settings);
    // Taps scripted for the first frame already land on the picture as the player sees it.
    loop.surface().CoverPicture();
    session.Begin();

    // While paused no frame runs, so no sound is mixed either: it stops and, on resuming,
    // plays on from where it was.
    engine::PauseController pause;
    engine::GameObject* pauseCard = nullptr;
    pause.onPause = [&pauseCard] { pauseCard = BuildPauseCard(); };
    // A toggled drive does not go on by itself after a pause, as a held one does not.
    pause.onResume = [&pauseCard] {
        engine::GameObject::Destroy(pauseCard);
        pauseCard = nullptr;
        engine::HoldControl::Release();
    };
    window->onPauseKey = [&pause] { pause.OnPauseKey(); };
    loop.pause = &pause;

    FrameStats stats(options_.frames ? static_cast<std::size_t>(*options_.frames)
                                     : kUncappedStatsFrames);
    bool running = session.Running();
    while (running) {
        CaptureIfAsked(loop.surface(), session.runtime().FrameCount() + 1);
        const double gameTime = session.runtime().GameTime();
        const std::size_t allocationsBefore = engine::HeapAllocationCount();
        running = loop.Step();
        if (loop.RanFrame()) {
            running = session.AfterFrame() && running;
            stats.Add(gameTime, loop.LastWorkSeconds(), loop.surface().DrawCalls(),
                      loop.surface().Triangles(),
                      engine::HeapAllocationCount() - allocationsBefore);
            if (session.runtime().FrameCount() == 1) {
                stats.SetFirstFrameMs(
                    std::chrono::duration<double, std::milli>(loop.LastPresentTime() - started_)
                        .count());
            }
        }
    }
    const bool captured = CaptureLastFrame(loop.surface()) && loop.surface().CapturesSucceeded();
    PrintReport(session.Summary(), options_.stats ? &stats : nullptr);
    const int recorded = session.Finish();
    return captured ? recorded : 2;
}

void WindowedGame::CaptureIfAsked(engine::DesktopSurface& surface, long frame) const {
    for (const auto& [at, path] : options_.screenshotsAt) {
        if (at == frame) {
            surface.CaptureNextPresent(path);
        }
    }
}

bool WindowedGame::CaptureLastFrame(engine::DesktopSurface& surface) const {
    if (options_.screenshotPath.empty()) {
        return true;
    }
    // The picture of the last frame, drawn again: drawing changes nothing in the game.
    surface.DrawWorld();
    surface.DrawUi();
    std::string message;
    if (surface.Capture(options_.screenshotPath, message)) {
        return true;
    }
    engine::Log::Error(message);
    return false;
}

}  // namespace brimtol
