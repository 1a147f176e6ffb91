/*
 * Turns a replay into bytes or base64url text and back, and decides whether a decoded one can be
 * played here. Encoding pushes the fields through Writer in one fixed order and appends a checksum
 * of all before it; decoding pulls them through Reader in the same order, so the two sides must
 * change together. Reader keeps its first error, which lets the field readers run on without
 * testing after each call, and DecodeBinary settles at the end which message the caller gets.
 * Layout and ranges are checked while decoding; the rules version, level table and lowest level
 * are left to Playable.
 */
#include "replay/replay_codec.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "replay/rules_version.h"

namespace brimtol {

namespace {

constexpr std::string_view kMagic = "BRP";
constexpr std::uint8_t kReducedMotion = 1;
constexpr std::uint8_t kTestingLevel = 2;
// Says that eight more bytes, the frame step, follow the flags byte. A bit missing from
// kKnownFlags is refused on reading, so a new flag has to join that mask too.
constexpr std::uint8_t kOwnStep = 4;
constexpr std::uint8_t kKnownFlags = kReducedMotion | kTestingLevel | kOwnStep;
// A game clock past this many seconds (some 30 years) is no clock a run reached.
constexpr double kMaxStartTime = 1e9;
constexpr std::int64_t kMaxStartFrame = std::int64_t{1} << 53;
constexpr std::string_view kBase64Url =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// CRC-32 worked bit by bit, lowest bit first: the register starts as all ones and is inverted at
// the end.
std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // `0u - (crc & 1u)` is all ones when the bit about to be shifted out is 1 and zero
            // otherwise, so the polynomial is mixed in only for a 1 bit, without a branch.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Maps signed to unsigned so that numbers near zero of either sign make short varints: 0, -1, 1,
// -2 become 0, 1, 2, 3. `value >> 63` is all ones for a negative value, which flips the doubled
// bits.
std::uint64_t ZigZag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

// Undoes ZigZag: the low bit is the sign. For 3, the half is 1 and the mask is -1, and 1 ^ -1
// gives -2.
std::int64_t UnZigZag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

class Writer {
  public:
    void Byte(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    // Seven bits a byte, lowest first, with the top bit set on all but the last: 300 becomes 0xAC
    // 0x02.
    void Varint(std::uint64_t value) {
        while (value >= 0x80) {
            Byte(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        Byte(static_cast<std::uint8_t>(value));
    }
    // Lowest byte first by shifting, so the bytes are the same whatever the machine's own byte
    // order.
    void Fixed64(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            Byte(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    // Stores the bit pattern rather than a rounded number, so the value read back is exactly the
    // one written.
    void Double(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Fixed64(bits);
    }
    // Empties the writer into the result, so View has to be used for the checksum before this.
    std::string Take() { return std::move(bytes_); }
    std::string_view View() const { return bytes_; }

  private:
    std::string bytes_;
};

// Reads the binary form front to back; the first problem stops it and stays its error.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    void Fail(std::string error) {
        if (error_.empty()) {
            error_ = std::move(error);
        }
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

    bool Truncated() const { return truncated_; }

    std::uint8_t Byte() {
        if (at_ >= bytes_.size()) {
            // Running out counts as truncation only when no other error came first; after a bad
            // field, that field's error stands.
            truncated_ = truncated_ || error_.empty();
            Fail("truncated");
            return 0;
        }
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    // LEB128 of at most 64 bits in its shortest form, so every value has one encoding.
    std::uint64_t Varint() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t byte = Byte();
            if (!Ok()) {
                return 0;
            }
            const std::uint64_t part = byte & 0x7fu;
            // The tenth byte lands at shift 63, where a single bit is left; more than that would
            // be lost off the top, so it is refused below as out of range. A tenth byte that asks
            // for an eleventh ends there as well.
            if (shift == 63 && part > 1) {
                break;
            }
            value |= part << shift;
            if ((byte & 0x80) == 0) {
                // A closing zero byte adds nothing: 0x85 0x00 would read as 5, which 0x05 already
                // says.
                if (byte == 0 && shift > 0) {
                    Fail("damaged (a number in a longer form than it needs)");
                }
                return value;
            }
        }
        Fail("damaged (a number out of range)");
        return 0;
    }
    std::uint64_t Fixed64() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            value |= std::uint64_t{Byte()} << (8 * i);
        }
        return value;
    }
    // Lets through whatever pattern was stored, NaN and infinity included, so the callers check
    // the range.
    double Double() {
        const std::uint64_t bits = Fixed64();
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A varint that must lie in [low, high], else `what` names the field in the error. After
    // any failure it gives `low`, so no caller computes with what it could not read.
    std::int64_t Bounded(std::int64_t low, std::int64_t high, const char* what) {
        const std::uint64_t value = Varint();
        if (!Ok()) {
            return low;
        }
        // An empty range is tested first, so a `high` of -1 fails here instead of becoming a huge
        // unsigned bound. Comparing unsigned with `high` before the cast keeps a value past the
        // signed range from wrapping to a negative one. The callers pass a `low` of 0 or 1.
        if (high < low || value > static_cast<std::uint64_t>(high) ||
            static_cast<std::int64_t>(value) < low) {
            Fail(std::string("damaged (") + what + " out of range)");
            return low;
        }
        return static_cast<std::int64_t>(value);
    }
    // Checks only that the number fits 32 bits; a level of 0 or less decodes, and Playable refuses
    // it.
    std::int32_t Int32(const char* what) {
        const std::int64_t value = UnZigZag(Varint());
        if (!Ok()) {
            return 0;
        }
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            Fail(std::string("damaged (") + what + " out of range)");
            return 0;
        }
        return static_cast<std::int32_t>(value);
    }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    std::string error_;
    bool truncated_ = false;
};

// Stores each hold as the gap since the last end and its length, which keeps the numbers small.
// The cursor starts at -1, so a hold already down at the start has gap 0: {-1, 4} and {10, 10} are
// written as 2, 0, 5, 6, 0. Holds must be in order; a negative gap turns into a huge number that
// ReadHolds refuses.
void WriteHolds(Writer& out, const Replay& replay) {
    out.Varint(replay.holds.size());
    std::int64_t cursor = -1;
    for (const Replay::Hold& hold : replay.holds) {
        out.Varint(static_cast<std::uint64_t>(hold.begin - cursor));
        out.Varint(static_cast<std::uint64_t>(hold.end - hold.begin));
        cursor = hold.end;
    }
}

// Holds in order, each within the attempt and none before the end of the last; only a hold of
// some length may be followed on the frame it ended, and only the first may begin before frame 0.
void ReadHolds(Reader& in, Replay& replay) {
    // The most the rules allow is one hold from before the start and a tap on each frame: for one
    // frame, {-1, 0} and {0, 0}. The frame count must therefore be read before the holds.
    const std::int64_t count = in.Bounded(0, replay.frames + 1, "hold count");
    std::int64_t cursor = -1;
    bool lastWasTap = false;
    for (std::int64_t i = 0; i < count && in.Ok(); ++i) {
        Replay::Hold hold;
        // The largest gap puts the start on the last frame, `frames - 1`. After a hold that ended
        // at `frames` the upper bound is -1, so nothing can follow it.
        hold.begin = cursor + in.Bounded(i > 0 && lastWasTap ? 1 : 0, replay.frames - cursor - 1,
                                         "hold start");
        // A hold from before frame 0 has a length of at least 1, so that it ends on frame 0 or
        // later.
        hold.end = hold.begin +
                   in.Bounded(hold.begin < 0 ? 1 : 0, replay.frames - hold.begin, "hold length");
        replay.holds.push_back(hold);
        cursor = hold.end;
        lastWasTap = hold.end == hold.begin;
    }
}

void ReadStep(Reader& in, Replay& replay, std::uint8_t flags) {
    if ((flags & kOwnStep) == 0) {
        replay.frameStep = Replay::kPlayStep;
        return;
    }
    replay.frameStep = in.Double();
    // Written as the accepted range negated so that NaN, which fails every comparison, is refused
    // as well.
    if (in.Ok() && !(replay.frameStep > 0.0 && replay.frameStep <= 1.0 / 3.0)) {
        in.Fail("damaged (frame step out of range)");
    }
}

void ReadContext(Reader& in, Replay& replay) {
    replay.sessionSeed = in.Varint();
    replay.startFrame = in.Bounded(0, kMaxStartFrame, "start frame");
    replay.startTime = in.Double();
    // Negated for the same reason: a NaN clock must not pass.
    if (in.Ok() && !(replay.startTime >= 0.0 && replay.startTime <= kMaxStartTime)) {
        in.Fail("damaged (start time out of range)");
    }
    replay.savedLevel = in.Int32("saved level");
}

// Follows the order of Encode. It runs on after a failure, so the replay it gives means something
// only while `in.Ok()` holds.
Replay ReadFields(Reader& in) {
    Replay replay;
    replay.rulesVersion = static_cast<std::uint32_t>(
        in.Bounded(0, std::numeric_limits<std::uint32_t>::max(), "rules version"));
    replay.levelTableId = in.Fixed64();
    replay.level = in.Int32("level");
    replay.randomState = in.Fixed64();
    const std::uint8_t flags = in.Byte();
    if (in.Ok() && (flags & ~kKnownFlags) != 0) {
        in.Fail("damaged (unknown flags)");
    }
    replay.reducedMotion = (flags & kReducedMotion) != 0;
    replay.testingLevel = (flags & kTestingLevel) != 0;
    ReadStep(in, replay, flags);
    replay.frames = in.Bounded(1, ReplayCodec::kMaxFrames, "frame count");
    const std::uint8_t result = in.Byte();
    if (in.Ok() && result > static_cast<std::uint8_t>(Replay::Result::Failed)) {
        in.Fail("damaged (unknown result)");
    }
    replay.result = static_cast<Replay::Result>(result);
    ReadContext(in, replay);
    if (in.Ok()) {
        ReadHolds(in, replay);
    }
    return replay;
}

// The last four bytes, lowest first, against a checksum of everything before them, magic and
// version included.
bool ChecksumHolds(std::string_view bytes) {
    if (bytes.size() < 4) {
        return false;
    }
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    std::uint32_t stored = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        stored |= std::uint32_t{static_cast<unsigned char>(bytes[body.size() + i])} << (8 * i);
    }
    return stored == Crc32(body);
}

std::optional<Replay> DecodeBinary(std::string_view bytes, std::string& error) {
    if (bytes.size() > ReplayCodec::kMaxBytes) {
        error = "too large (" + std::to_string(bytes.size()) + " bytes; at most " +
                std::to_string(ReplayCodec::kMaxBytes) + ")";
        return std::nullopt;
    }
    Reader in(bytes);
    for (const char c : kMagic) {
        if (static_cast<char>(in.Byte()) != c) {
            in.Fail("not a replay");
        }
    }
    const std::uint8_t version = in.Byte();
    // Settled before any other field and without the checksum, because another version may lay out
    // the rest differently.
    if (in.Ok() && version != ReplayCodec::kFormatVersion) {
        in.Fail("format version " + std::to_string(version) + "; this program reads " +
                std::to_string(ReplayCodec::kFormatVersion));
    }
    if (!in.Ok()) {
        error = in.Error();
        return std::nullopt;
    }
    Replay replay = ReadFields(in);
    // Only steps over the stored checksum, so that missing bytes count as truncation;
    // ChecksumHolds does the comparing.
    for (int i = 0; i < 4 && in.Ok(); ++i) {
        in.Byte();
    }
    // A field that reads wrong in a replay whose checksum fails is damage, not a bad field.
    if (in.Truncated()) {
        error = "truncated";
    } else if (!ChecksumHolds(bytes)) {
        error = "damaged (checksum)";
    } else if (!in.Ok()) {
        error = in.Error();
    } else if (!in.AtEnd()) {
        // ChecksumHolds takes the last four bytes of the whole input, so appended bytes normally
        // show as a bad checksum. This is reached only when the longer input ends in a checksum
        // that fits it.
        error = "damaged (bytes after the end)";
    } else {
        return replay;
    }
    return std::nullopt;
}

std::string Base64Url(std::string_view bytes) {
    std::string text;
    // The exact length without padding: 1, 2 and 3 bytes give 2, 3 and 4 characters.
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        // Used bits are left to drift off the top; only the low `bits` still count.
        buffer = (buffer << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            text.push_back(kBase64Url[(buffer >> bits) & 0x3f]);
        }
    }
    // One or two bytes past a multiple of three leave 2 or 4 bits, filled up with zeros on the
    // right: the single byte 0x42 gives "Qg".
    if (bits > 0) {
        text.push_back(kBase64Url[(buffer << (6 - bits)) & 0x3f]);
    }
    return text;
}

// Unpadded base64url; the leftover bits of the last character must be zero, so every replay has
// one text.
std::optional<std::string> FromBase64Url(std::string_view text) {
    std::array<int, 256> values{};
    values.fill(-1);
    for (std::size_t i = 0; i < kBase64Url.size(); ++i) {
        values[static_cast<unsigned char>(kBase64Url[i])] = static_cast<int>(i);
    }
    // A lone last character would carry 6 bits, too few for a byte, so no encoding has such a
    // length.
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int value = values[static_cast<unsigned char>(c)];
        if (value < 0) {
            return std::nullopt;
        }
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    // "Qg" leaves four zero bits and passes; "Qh" would give the same byte but leaves 0001, and is
    // refused.
    if ((buffer & ((1u << bits) - 1)) != 0) {
        return std::nullopt;
    }
    return bytes;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Strips the ends only; white space inside the text is outside the alphabet and makes
// FromBase64Url fail.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

// Checks nothing: a replay with 0 frames, say, is encoded all the same, and Decode then refuses
// it.
std::string ReplayCodec::Encode(const Replay& replay) {
    Writer out;
    for (const char c : kMagic) {
        out.Byte(static_cast<std::uint8_t>(c));
    }
    out.Byte(kFormatVersion);
    out.Varint(replay.rulesVersion);
    out.Fixed64(replay.levelTableId);
    out.Varint(ZigZag(replay.level));
    out.Fixed64(replay.randomState);
    // An exact comparison, so a step that differs in its last bit is kept and the usual one costs
    // no bytes.
    const bool ownStep = replay.frameStep != Replay::kPlayStep;
    out.Byte(static_cast<std::uint8_t>((replay.reducedMotion ? kReducedMotion : 0) |
                                       (replay.testingLevel ? kTestingLevel : 0) |
                                       (ownStep ? kOwnStep : 0)));
    if (ownStep) {
        out.Double(replay.frameStep);
    }
    out.Varint(static_cast<std::uint64_t>(replay.frames));
    out.Byte(static_cast<std::uint8_t>(replay.result));
    out.Varint(replay.sessionSeed);
    out.Varint(static_cast<std::uint64_t>(replay.startFrame));
    out.Double(replay.startTime);
    out.Varint(ZigZag(replay.savedLevel));
    WriteHolds(out, replay);
    // Taken before its own four bytes are added, as ChecksumHolds expects.
    const std::uint32_t crc = Crc32(out.View());
    for (int i = 0; i < 4; ++i) {
        out.Byte(static_cast<std::uint8_t>(crc >> (8 * i)));
    }
    return out.Take();
}

std::string ReplayCodec::EncodeText(const Replay& replay) {
    return Base64Url(Encode(replay));
}

std::optional<Replay> ReplayCodec::Decode(std::string_view bytes, std::string& error) {
    // Text cannot be mistaken for the binary form here, because the magic itself encodes as
    // "QlJQ".
    if (bytes.substr(0, kMagic.size()) == kMagic) {
        return DecodeBinary(bytes, error);
    }
    if (bytes.size() > kMaxTextBytes) {
        error = "too large (" + std::to_string(bytes.size()) + " bytes; at most " +
                std::to_string(kMaxTextBytes) + ")";
        return std::nullopt;
    }
    const std::optional<std::string> binary = FromBase64Url(Trimmed(bytes));
    if (!binary) {
        error = "not a replay";
        return std::nullopt;
    }
    // Without this, text that decodes to fewer than three bytes would be reported as truncated
    // rather than as no replay.
    if (binary->substr(0, kMagic.size()) != kMagic) {
        error = "not a replay";
        return std::nullopt;
    }
    return DecodeBinary(*binary, error);
}

// Stops at the first mismatch and writes `error` only when it returns false.
bool ReplayCodec::Playable(const Replay& replay, std::uint64_t levelTableId, std::string& error) {
    if (replay.rulesVersion != kGameRulesVersion) {
        error = "made under the game's rules version " + std::to_string(replay.rulesVersion) +
                "; this program plays version " + std::to_string(kGameRulesVersion);
        return false;
    }
    if (replay.levelTableId != levelTableId) {
        error = "made on another level table";
        return false;
    }
    // The game plays no level below 1, so no such attempt was ever recorded.
    if (replay.level < 1) {
        error = "no level below 1 is played";
        return false;
    }
    return true;
}

}  // namespace brimtol
