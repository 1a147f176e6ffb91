#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/input/hold_control.h"
#include "replay/replay.h"

namespace brimtol {

// Plays a replay's attempt in the game scene in the player's place. The in-game manager builds
// the replay's level from the generator state it carries; every frame after, before the ball
// reads the hold control, the playback sets what the control reads to what the replay says, until
// its last frame.
class ReplayPlayback : public engine::Component {
  public:
    // Watch: in a game the player goes on with afterwards, so nothing is saved or recorded.
    // Rerun: in a run of its own, which saves as the recorded run did (in a store of its own),
    // so its summary and trace are the recorded run's.
    enum class Mode { Watch, Rerun };

    static ReplayPlayback* Instance();
    // The next game scene plays `replay` (already found playable) instead of the player. A
    // watched one is shown under `caption` ("Alice · Level 12").
    static void Queue(std::shared_ptr<const Replay> replay, Mode mode, std::string caption = {});
    // A replay waits for the next game scene.
    static bool HasQueued();
    // The queued replay, taken by the in-game manager as it builds a level; null when none. The
    // scene's playback takes its caption.
    static std::shared_ptr<const Replay> TakeQueued(Mode& mode);

    // What the game in this context plays on, which a replay watched in it must have been made
    // on: its level table (LevelTable::Identity) and frame step. Set as the game's scenes are
    // registered; a new context plays on table 0 at Replay::kPlayStep.
    static void SetGameIdentity(std::uint64_t levelTableId, double frameStep);
    // `text` (either form) read as a replay this game can watch; otherwise null and `error`, one
    // line that quotes nothing of the text.
    static std::shared_ptr<const Replay> ReadWatchable(std::string_view text, std::string& error);

    // Called by the in-game manager once it built the replay's level.
    void Play(std::shared_ptr<const Replay> replay, Mode mode);
    // The replay in play or played in this scene; null when none.
    const Replay* Playing() const { return replay_.get(); }
    Mode PlayingMode() const { return mode_; }
    // The replay in play is watched in a game that goes on.
    bool Watching() const { return replay_ != nullptr && mode_ == Mode::Watch; }
    // What the queue called the replay this scene took; empty when it gave no caption.
    const std::string& Caption() const { return caption_; }
    // Every frame of the replay was fed.
    bool Finished() const { return replay_ != nullptr && frame_ >= replay_->frames; }

    // What the control reads on `frame` of `replay`.
    static engine::HoldControl::View ViewAt(const Replay& replay, std::int64_t frame);

    // Before the ball, which reads the control in its own Update.
    int ExecutionOrder() const override { return -200; }
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    std::shared_ptr<const Replay> replay_;
    Mode mode_ = Mode::Watch;
    std::string caption_;
    std::int64_t frame_ = 0;
    // The first hold that may still matter on frame_.
    std::size_t hold_ = 0;
};

}  // namespace brimtol
