#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "replay/replay.h"

namespace brimtol {

// The two forms of a replay. The binary form is compact and canonical (one replay, one string of
// bytes): a magic "BRP", the format version, the rules and the level table, the level and the
// generator, the frames and holds, the run around it, and a CRC-32 of all that. The text form is
// the binary form in unpadded base64url, for links (a URL's fragment) and files people pass on.
class ReplayCodec {
  public:
    static constexpr std::uint8_t kFormatVersion = 1;
    // Bounds past which no replay is read: an hour of frames at 60 a second, and the bytes that
    // a hold every few frames of that hour would take.
    static constexpr std::int64_t kMaxFrames = 216000;
    static constexpr std::size_t kMaxBytes = 64 * 1024;
    // The text form of kMaxBytes, with room for the white space around it in a file.
    static constexpr std::size_t kMaxTextBytes = (kMaxBytes * 4 + 2) / 3 + 64;

    static std::string Encode(const Replay& replay);
    static std::string EncodeText(const Replay& replay);
    // Reads either form (white space around the text form is allowed). A truncated, oversized,
    // damaged or unknown input gives nullopt and `error`, one short line that quotes nothing of
    // the input: "truncated", "not a replay", "format version 9; this program reads 1", ...
    static std::optional<Replay> Decode(std::string_view bytes, std::string& error);

    // Whether this program can play `replay`: made under the game's rules, on the level table
    // `levelTableId`, of a level the game plays (1 or more). Otherwise false and `error`, one line.
    static bool Playable(const Replay& replay, std::uint64_t levelTableId, std::string& error);
};

}  // namespace brimtol
