#include "app/windowed_game.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/frame_stats.h"
#include "app/game_session.h"
#include "app/stats_report.h"
#include "content/scenes/pause_card_layout.h"
#include "engine/audio/audio_output.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "engine/input/hold_control.h"
#include "engine/platform/desktop/desktop_loop.h"
#include "engine/platform/desktop/desktop_window.h"
#include "engine/platform/pause_controller.h"
#include "engine/render/gl/rgba_image.h"
#include "engine/render/gl/ui_renderer.h"
#include "engine/ui/canvas.h"

namespace brimtol {

namespace {

// An hour of frames at 60 per second.
constexpr std::size_t kUncappedStatsFrames = 216000;

// The canvases cover the letterboxed picture, in window pixels like the pointer.
void CoverPicture(const engine::DesktopWindow& window) {
    const glm::vec4 picture(window.PictureViewport());
    const glm::vec2 framebuffer(window.FramebufferSize());
    if (framebuffer.x <= 0.0f || framebuffer.y <= 0.0f) {
        return;
    }
    const glm::vec2 toWindow = glm::vec2(window.WindowSize()) / framebuffer;
    engine::Canvas::SetWindowArea(glm::vec2(picture.x, picture.y) * toWindow,
                                  glm::vec2(picture.z, picture.w) * toWindow);
}

bool WriteScreenshot(const engine::DesktopWindow& window, const std::string& path) {
    std::string message;
    if (engine::RgbaImage::ReadFramebuffer(window.PictureViewport()).WritePng(path, message)) {
        return true;
    }
    std::fprintf(stderr, "brimtol: %s\n", message.c_str());
    return false;
}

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
            std::fprintf(stderr,
                         "brimtol: no display found; run it under xvfb-run (xvfb-run make play) "
                         "or use --headless\n");
        } else {
            std::fprintf(stderr, "brimtol: %s\n", error.message.c_str());
        }
        return 2;
    }

    GameSession session(options_);
    session.SetWindowed(true);
    session.SetAudioOutput(engine::OpenAudioOutput());
    engine::DesktopLoop::Settings settings;
    settings.fixedDeltaTime = options_.fixedDt ? options_.dt : 0.0;
    engine::DesktopLoop loop(*window, session.runtime(), settings);
    engine::UiRenderer ui;
    loop.afterWorld = [&](glm::ivec2 framebufferSize) {
        // Also while paused, when no frame runs: the window may have changed.
        CoverPicture(*window);
        ui.DrawAll(framebufferSize);
    };
    session.SetDrawFrame([&loop] { loop.Draw(); });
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

    bool screenshotFailed = false;
    loop.beforeFrame = [&](double dt) {
        CoverPicture(*window);
        session.BeforeFrame(dt);
    };
    loop.afterFrame = [&] {
        const bool running = session.AfterFrame() && !window->ShouldClose();
        // The back buffer still holds this frame.
        const long frame = static_cast<long>(session.runtime().FrameCount());
        for (const auto& [at, path] : options_.screenshotsAt) {
            if (at == frame && !WriteScreenshot(*window, path)) {
                screenshotFailed = true;
            }
        }
        if (!running && !options_.screenshotPath.empty() &&
            !WriteScreenshot(*window, options_.screenshotPath)) {
            screenshotFailed = true;
        }
        return running;
    };

    FrameStats stats(options_.frames ? static_cast<std::size_t>(*options_.frames)
                                     : kUncappedStatsFrames);
    bool running = session.Running();
    while (running) {
        const double gameTime = session.runtime().GameTime();
        const std::size_t allocationsBefore = engine::HeapAllocationCount();
        running = loop.Step();
        if (loop.RanFrame()) {
            const engine::GlRenderer::Stats& drawn = loop.renderer().stats();
            stats.Add(gameTime, loop.LastWorkSeconds(), drawn.drawCalls, drawn.triangles,
                      engine::HeapAllocationCount() - allocationsBefore);
        }
    }
    PrintReport(session.Summary(), options_.stats ? &stats : nullptr);
    return screenshotFailed ? 2 : 0;
}

}  // namespace brimtol
