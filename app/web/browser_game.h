#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/frame_stats.h"
#include "app/game_session.h"
#include "app/web/browser_session_platform.h"
#include "engine/audio/audio_output.h"
#include "engine/core/game_object.h"
#include "engine/platform/pause_controller.h"
#include "engine/platform/web/screen_wake_lock.h"
#include "engine/platform/web/web_canvas.h"
#include "engine/platform/web/web_input.h"
#include "engine/platform/web/web_link_sharing.h"
#include "engine/platform/web/web_loop.h"

namespace brimtol {

// The game in the page: one session (settings from the page, saved data in the browser's
// storage) played on the page's canvas with touch, the mouse and the keys, its sound through
// OpenAL, paced to 60 frames per second by the animation frames. Escape or P pauses it under
// the pause card, as on the desktop; the screen stays on while a level is played. A page opened
// from a shared link ("#replay=TEXT" in its address) watches that run after the boot scene, and
// the home screen says so when the link holds none this game can play; either way the fragment
// leaves the address once home is reached, so a reload starts afresh. Lives as long as the page.
class BrowserGame {
  public:
    // `canvas` has its context current and outlives the game. Throws what GameSession throws
    // for bad input (the page's settings among it).
    explicit BrowserGame(engine::WebCanvas& canvas);
    ~BrowserGame();
    BrowserGame(const BrowserGame&) = delete;
    BrowserGame& operator=(const BrowserGame&) = delete;

    // Loads the first scene, queuing a shared link's run first, and starts the frames; returns
    // at once.
    void Start();
    // What a test or a curious player may read of the running game, as one JSON object: the
    // session's summary (level, rings, frames, saved level) and the scene, the view, the game
    // state, whether it is paused or hidden, the canvas's pixels, when the first frame was
    // drawn and the frame times, whether a run is being watched.
    std::string StateJson() const;

    // The line the home screen says of a link that holds no run to watch.
    static constexpr const char* kNoRunInLink = "This link holds no run to watch";

  private:
    void AfterFrame();
    void QueueSharedRun();
    void LeaveSharedLink();

    CommandLine options_;
    BrowserSessionPlatform platform_;
    GameSession session_;
    engine::WebCanvas& canvas_;
    engine::WebInput input_;
    std::unique_ptr<engine::AudioOutput> audio_;
    engine::WebLoop loop_;
    engine::PauseController pause_;
    engine::GameObject* pauseCard_ = nullptr;
    engine::ScreenWakeLock wakeLock_;
    engine::WebLinkSharing linkSharing_;
    // The page was opened from a shared link, and what home says of it when it could not be
    // watched (empty when it was).
    bool sharedLink_ = false;
    std::string sharedLinkNote_;
    // Each game frame's own work, and the time between game frames.
    FrameStats work_;
    FrameStats intervals_;
    // Milliseconds on the page's clock at which the first frame was drawn; 0 before it.
    double firstFrameMs_ = 0.0;
};

}  // namespace brimtol
