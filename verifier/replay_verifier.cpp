/*
 * Judges a replay by playing it: the bytes are decoded, checked against the embedded level table
 * and the frame limit, then run through a headless game session frame by frame until it stops.
 * Each call builds its own session, clock and platform, so one replay leaves nothing in them for
 * the next. Refusals and results alike leave as one line of JSON.
 */
#include "verifier/replay_verifier.h"

#include <time.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/command_line.h"
#include "app/game_session.h"
#include "app/memory_session_platform.h"
#include "content/level_table.h"
#include "engine/audio/audio_output.h"
#include "engine/platform/game_frame.h"
#include "engine/platform/platform.h"
#include "replay/replay_codec.h"
#include "replay/rules_version.h"

namespace brimtol {

namespace {

// CPU time is read every so many frames: often enough to stop a slow replay in time, seldom
// enough to cost nothing.
constexpr std::int64_t kCpuCheckFrames = 64;

// Counts the CPU time of the whole process since it started, so only differences between two
// readings mean anything. Time spent waiting for a busy machine does not count.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The JSON library escapes quotes and line breaks in the message, which keeps the answer on one
// line.
std::string Refusal(const std::string& error) {
    return nlohmann::json{{"error", error}}.dump();
}

}  // namespace

std::string ReplayVerifier::Identity() {
    // Sixteen hex digits and the closing null. Leading zeros are kept, and a string spares the
    // reader a 64-bit number, which many JSON parsers would round.
    char table[17];
    std::snprintf(table, sizeof table, "%016llx",
                  static_cast<unsigned long long>(LevelTable::EmbeddedIdentity()));
    return nlohmann::ordered_json{{"rulesVersion", kGameRulesVersion}, {"levelTable", table}}
        .dump();
}

std::string ReplayVerifier::Verify(std::string_view bytes) const {
    std::string error;
    std::optional<Replay> read = ReplayCodec::Decode(bytes, error);
    if (!read || !ReplayCodec::Playable(*read, LevelTable::EmbeddedIdentity(), error)) {
        return Refusal(error);
    }
    if (read->frames > limits_.maxFrames) {
        return Refusal("longer than " + std::to_string(limits_.maxFrames) + " frames");
    }
    // The run around the attempt decides nothing, so the attempt plays on a clock of its own.
    read->startFrame = 0;
    read->startTime = 0.0;
    // `read` is emptied by the move; from here on only `replay` may be used.
    const auto replay = std::make_shared<const Replay>(std::move(*read));
    try {
        CommandLine options;
        options.headless = true;
        options.untilEnd = true;
        MemorySessionPlatform platform;
        GameSession session(options, platform, replay);
        session.Begin();
        engine::FixedStepClock clock(session.FrameStep());
        engine::NoInput input;
        engine::NoSurface surface;
        engine::SilentAudioOutput audio;
        const engine::Platform frame{session.input(), clock, surface, audio};
        // The total so far is added because a serving process has already spent time on earlier
        // replays.
        const double cpuLimit = CpuSeconds() + limits_.maxCpuSeconds;
        std::int64_t frames = 0;
        while (session.Running()) {
            engine::RunFrame(session.context(), frame);
            session.AfterFrame();
            // The count goes up on each frame, and the clock is read only on frames 64, 128 and so
            // on.
            if (++frames % kCpuCheckFrames == 0 && CpuSeconds() > cpuLimit) {
                return Refusal("took longer to play than its limit");
            }
        }
        const nlohmann::ordered_json summary = session.Summary();
        // Seconds are game time, not time spent: 600 frames with a step of 1/60 give 10.
        return nlohmann::ordered_json{{"result", summary["result"]},
                                      {"level", summary["level"]},
                                      {"frames", frames},
                                      {"seconds", static_cast<double>(frames) * replay->frameStep}}
            .dump();
    } catch (const std::exception& e) {
        // An exception while setting up or playing becomes a refusal, so a serving process carries
        // on with the next request.
        return Refusal(e.what());
    }
}

}  // namespace brimtol
