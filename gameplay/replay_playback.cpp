/*
 * Feeds a stored replay's holds to HoldControl in place of live input, one frame per Update. A
 * replay is queued in the game context, so no playback instance is needed yet; the game scene
 * later takes it and passes it to Play. Update then walks the holds with a cursor that only moves
 * forward, and disabling the component ends the feed.
 */
#include "gameplay/replay_playback.h"

#include <optional>
#include <utility>

#include "engine/core/game_context.h"
#include "engine/core/single_instance.h"
#include "replay/replay_codec.h"

namespace brimtol {

namespace {

struct QueuedReplay {
    std::shared_ptr<const Replay> replay;
    ReplayPlayback::Mode mode = ReplayPlayback::Mode::Watch;
    std::string caption;
};

QueuedReplay& Queued() {
    return engine::GameContext::Current().State<QueuedReplay>();
}

// What a replay must match to be watchable here. The defaults apply until SetGameIdentity is
// called.
struct GameIdentity {
    std::uint64_t levelTableId = 0;
    double frameStep = Replay::kPlayStep;
};

GameIdentity& Identity() {
    return engine::GameContext::Current().State<GameIdentity>();
}

// A frame's reading from the holds from `first` on, which must not end before `frame`.
engine::HoldControl::View ViewFrom(const Replay& replay, std::size_t first, std::int64_t frame) {
    engine::HoldControl::View view;
    for (std::size_t i = first; i < replay.holds.size(); ++i) {
        const Replay::Hold& hold = replay.holds[i];
        if (hold.begin > frame) {
            break;
        }
        view.down = view.down || hold.begin == frame;
        view.up = view.up || hold.end == frame;
        view.held = view.held || (hold.begin <= frame && frame < hold.end);
    }
    return view;
}

}  // namespace

ReplayPlayback* ReplayPlayback::Instance() {
    return engine::SingleInstance<ReplayPlayback>::Get();
}

void ReplayPlayback::Queue(std::shared_ptr<const Replay> replay, Mode mode, std::string caption) {
    Queued() = {std::move(replay), mode, std::move(caption)};
}

bool ReplayPlayback::HasQueued() {
    return Queued().replay != nullptr;
}

std::shared_ptr<const Replay> ReplayPlayback::TakeQueued(Mode& mode) {
    // Taking empties the queue, so the next scene does not get the same replay again. With nothing
    // queued the result is null, the mode becomes Watch and the caption is cleared.
    QueuedReplay taken = std::exchange(Queued(), {});
    mode = taken.mode;
    if (ReplayPlayback* playback = Instance()) {
        playback->caption_ = std::move(taken.caption);
    }
    return taken.replay;
}

void ReplayPlayback::SetGameIdentity(std::uint64_t levelTableId, double frameStep) {
    Identity() = {levelTableId, frameStep};
}

std::shared_ptr<const Replay> ReplayPlayback::ReadWatchable(std::string_view text,
                                                            std::string& error) {
    std::optional<Replay> replay = ReplayCodec::Decode(text, error);
    // The empty test must come first, since Playable receives the dereferenced replay.
    if (!replay || !ReplayCodec::Playable(*replay, Identity().levelTableId, error)) {
        return nullptr;
    }
    // The game steps every frame by its own step: a replay of another would play another attempt.
    if (replay->frameStep != Identity().frameStep) {
        error = "played at another frame step";
        return nullptr;
    }
    return std::make_shared<const Replay>(std::move(*replay));
}

// Scans from the first hold and touches no playback state, so frames may be asked for in any
// order.
engine::HoldControl::View ReplayPlayback::ViewAt(const Replay& replay, std::int64_t frame) {
    return ViewFrom(replay, 0, frame);
}

void ReplayPlayback::Awake() {
    engine::SingleInstance<ReplayPlayback>::Replace(this);
}

void ReplayPlayback::OnDestroy() {
    engine::SingleInstance<ReplayPlayback>::Clear(this);
}

// Resets the frame and the hold cursor together; a cursor left from an earlier replay would skip
// holds of this one.
void ReplayPlayback::Play(std::shared_ptr<const Replay> replay, Mode mode) {
    replay_ = std::move(replay);
    mode_ = mode;
    frame_ = 0;
    hold_ = 0;
}

void ReplayPlayback::Update() {
    if (replay_ == nullptr) {
        return;
    }
    if (Finished()) {
        // Past its last frame the replay holds nothing, whatever the pointer does.
        engine::HoldControl::Play({});
        return;
    }
    // Holds that ended before this frame say nothing of it or of any later one.
    while (hold_ < replay_->holds.size() && replay_->holds[hold_].end < frame_) {
        ++hold_;
    }
    engine::HoldControl::Play(ViewFrom(*replay_, hold_, frame_));
    ++frame_;
}

void ReplayPlayback::OnDisable() {
    // An instance that was never given a replay leaves HoldControl alone.
    if (replay_ != nullptr) {
        engine::HoldControl::StopPlaying();
    }
}

}  // namespace brimtol
