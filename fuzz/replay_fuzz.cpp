// The replay reader, fed any bytes. A refusal is one short line; an accepted replay is within the
// format's bounds and canonical: written out again it is the very bytes it was read from (the
// binary form), and its text form reads back to the same replay.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "replay/replay_codec.h"

namespace {

using brimtol::Replay;
using brimtol::ReplayCodec;
using fuzz::Require;

void CheckBounds(const Replay& replay) {
    Require(replay.frames >= 1 && replay.frames <= ReplayCodec::kMaxFrames, "frames in bounds");
    Require(replay.frameStep > 0.0 && replay.frameStep <= 1.0 / 3.0, "frame step in bounds");
    std::int64_t last = -2;
    bool lastWasTap = false;
    for (const Replay::Hold& hold : replay.holds) {
        Require(hold.begin >= -1 && hold.begin < replay.frames, "hold begins in the attempt");
        Require(hold.end >= hold.begin && hold.end <= replay.frames, "hold ends in the attempt");
        Require(hold.begin > last || (hold.begin == last && !lastWasTap), "holds in order");
        last = hold.end;
        lastWasTap = hold.begin == hold.end;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<Replay> replay = ReplayCodec::Decode(input, error);
    if (!replay) {
        Require(fuzz::IsOneShortLine(error, 80), "a refusal is one short line");
        return 0;
    }
    CheckBounds(*replay);
    const std::string binary = ReplayCodec::Encode(*replay);
    if (input.substr(0, 3) == "BRP") {
        Require(binary == input, "the binary form is canonical");
    }
    std::string again;
    Require(ReplayCodec::Decode(binary, again) == replay, "the binary form reads back");
    Require(ReplayCodec::Decode(ReplayCodec::EncodeText(*replay), again) == replay,
            "the text form reads back");
    return 0;
}
