/*
 * Checks that replays survive encoding to bytes and to text, and that bad input is refused with an
 * exact message. Most tests start from one valid replay, encode it, spoil the replay or its bytes,
 * and compare the error that Decode leaves behind. Decoding and playability are separate steps:
 * Decode judges the format, while Playable judges whether a decoded replay fits this program's
 * rules version and level table. The error strings are compared in full, so rewording one means
 * changing it here too.
 */
#include "replay/replay_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "replay/rules_version.h"

namespace brimtol {
namespace {

// The valid baseline. Tests that break one field rely on the rest being acceptable, so that the
// error can come only from their change.
Replay Sample() {
    Replay replay;
    replay.rulesVersion = kGameRulesVersion;
    replay.levelTableId = 0x0123456789abcdefULL;
    replay.level = 12;
    replay.randomState = 0xfedcba9876543210ULL;
    replay.frames = 900;
    // Covers the accepted edges: a start of -1, a hold of length zero (45 to 45), a start equal to
    // the previous end (120), and an end equal to the frame count (900).
    replay.holds = {{-1, 30}, {45, 45}, {46, 120}, {120, 300}, {800, 900}};
    replay.result = Replay::Result::Completed;
    replay.sessionSeed = 1234567;
    replay.startFrame = 250;
    // Frame 250 at 60 frames a second, about 4.17 s; a fraction with no exact binary form, which
    // must still come back bit for bit.
    replay.startTime = 250.0 / 60.0;
    replay.savedLevel = 12;
    return replay;
}

// Reduces a decode to one string, "ok" or the error, so that tests can compare outcomes directly.
std::string Decoded(const std::string& bytes) {
    std::string error;
    return ReplayCodec::Decode(bytes, error) ? "ok" : error;
}

TEST(ReplayCodec, BothFormsGiveBackTheReplay) {
    Replay custom = Sample();
    custom.frameStep = 0.02;
    // The format carries levels below 1 unchanged; refusing them is left to Playable.
    custom.level = -3;
    custom.savedLevel = 2147483647;
    custom.testingLevel = true;
    custom.reducedMotion = true;
    custom.holds.clear();
    custom.result = Replay::Result::Failed;
    for (const Replay& replay : {Sample(), custom}) {
        std::string error;
        const std::string binary = ReplayCodec::Encode(replay);
        // A refused replay never equals the original, so a failure here also prints the reason.
        EXPECT_EQ(ReplayCodec::Decode(binary, error), replay) << error;
        const std::string text = ReplayCodec::EncodeText(replay);
        EXPECT_EQ(text.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        // Pasted text often brings blanks and line ends along; those around it are ignored.
        EXPECT_EQ(ReplayCodec::Decode("\n " + text + "\r\n", error), replay) << error;
    }
}

TEST(ReplayCodec, ABotLevelTakesAFewDozenBytes) {
    EXPECT_LT(ReplayCodec::Encode(Sample()).size(), 64u);
}

TEST(ReplayCodec, EveryTruncationSaysTruncated) {
    const std::string bytes = ReplayCodec::Encode(Sample());
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        // With 0 to 2 bytes the opening mark is incomplete, so the input is not recognised; from 3
        // bytes on it is known as a replay that stops early.
        EXPECT_EQ(Decoded(bytes.substr(0, length)), length < 3 ? "not a replay" : "truncated")
            << length;
    }
}

TEST(ReplayCodec, DamageIsFoundWhereverItIs) {
    const std::string bytes = ReplayCodec::Encode(Sample());
    // Starts after the three-byte mark and the version byte, whose damage gives other messages.
    for (std::size_t at = 4; at < bytes.size(); ++at) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        const std::string error = Decoded(damaged);
        // rfind with position 0 tests for a prefix, so any "damaged" reason passes. Which of the
        // two answers appears depends on the byte hit.
        EXPECT_EQ(error.rfind("damaged", 0) == 0 || error == "truncated", true) << at << error;
    }
}

TEST(ReplayCodec, RefusesWhatIsNoReplayOfThisFormat) {
    const std::string bytes = ReplayCodec::Encode(Sample());
    std::string newer = bytes;
    newer[3] = 2;
    // The opening bytes decide which size limit applies. Input starting with BRP is held to
    // kMaxBytes: 3 + 65536 = 65539 is too large. A run of kMaxBytes + 1 letters without that mark
    // is judged as text, which has its own limit, and so is merely not a replay.
    const struct {
        std::string input;
        std::string error;
    } cases[] = {
        {"", "not a replay"},
        {"hello, world", "not a replay"},
        {"{\"level\": 3}", "not a replay"},
        {"QlJQ", "truncated"},
        {"QlJQAQ", "truncated"},
        {newer, "format version 2; this program reads 1"},
        {bytes + "x", "damaged (checksum)"},
        {std::string(ReplayCodec::kMaxBytes + 1, 'B'), "not a replay"},
        {"BRP" + std::string(ReplayCodec::kMaxBytes, '\1'),
         "too large (65539 bytes; at most 65536)"},
        {std::string(ReplayCodec::kMaxTextBytes + 1, 'A'),
         "too large (" + std::to_string(ReplayCodec::kMaxTextBytes + 1) + " bytes; at most " +
             std::to_string(ReplayCodec::kMaxTextBytes) + ")"},
        {ReplayCodec::EncodeText(Sample()) + "B", "not a replay"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decoded(c.input), c.error) << c.input.substr(0, 20);
    }
}

// Well-formed replays (their checksum holds) whose fields break the format's rules: a crafted
// replay is refused as firmly as a damaged one.
TEST(ReplayCodec, RefusesHoldsAndFieldsOutOfTheirBounds) {
    // Encode does not reject a broken replay, so the fault travels through to Decode, where it
    // must be caught.
    const auto with = [](auto change) {
        Replay replay = Sample();
        change(replay);
        return Decoded(ReplayCodec::Encode(replay));
    };
    EXPECT_EQ(with([](Replay& r) {
                  r.holds = {{10, 20}, {15, 30}};
              }),
              "damaged (hold start out of range)");
    // The second hold begins where an empty one both began and ended. The sample's 120 after {46,
    // 120} is accepted, so only a repeated start is refused here.
    EXPECT_EQ(with([](Replay& r) {
                  r.holds = {{10, 10}, {10, 30}};
              }),
              "damaged (hold start out of range)");
    // Frames run below 900, so a hold may end at 900 but not start there.
    EXPECT_EQ(with([](Replay& r) { r.holds = {{900, 900}}; }), "damaged (hold start out of range)");
    EXPECT_EQ(with([](Replay& r) {
                  r.holds = {{800, 901}};
              }),
              "damaged (hold length out of range)");
    // An empty hold is accepted at 45 but not at -1, where the end must lie beyond the start.
    EXPECT_EQ(with([](Replay& r) { r.holds = {{-1, -1}}; }), "damaged (hold length out of range)");
    // The holds are cleared as well, since none could fit in zero frames and the count should be
    // the only fault.
    EXPECT_EQ(with([](Replay& r) { r.frames = 0, r.holds.clear(); }),
              "damaged (frame count out of range)");
    EXPECT_EQ(with([](Replay& r) { r.frames = ReplayCodec::kMaxFrames + 1; }),
              "damaged (frame count out of range)");
    EXPECT_EQ(with([](Replay& r) { r.frameStep = 0.5; }), "damaged (frame step out of range)");
    EXPECT_EQ(with([](Replay& r) { r.frameStep = -1.0 / 60.0; }),
              "damaged (frame step out of range)");
    EXPECT_EQ(with([](Replay& r) { r.startTime = -1.0; }), "damaged (start time out of range)");
    EXPECT_EQ(with([](Replay& r) { r.result = static_cast<Replay::Result>(3); }),
              "damaged (unknown result)");
}

TEST(ReplayCodec, PlayableOnlyUnderTheseRulesAndThisTable) {
    std::string error;
    EXPECT_TRUE(ReplayCodec::Playable(Sample(), Sample().levelTableId, error));
    EXPECT_FALSE(ReplayCodec::Playable(Sample(), 7, error));
    EXPECT_EQ(error, "made on another level table");
    Replay noLevel = Sample();
    // The sample's own table id is passed on, so the level is the only ground for refusal.
    noLevel.level = 0;
    EXPECT_FALSE(ReplayCodec::Playable(noLevel, noLevel.levelTableId, error));
    EXPECT_EQ(error, "no level below 1 is played");
    Replay older = Sample();
    // The version must match exactly: one above the program's own is refused, and the message
    // names both numbers.
    older.rulesVersion = kGameRulesVersion + 1;
    EXPECT_FALSE(ReplayCodec::Playable(older, older.levelTableId, error));
    EXPECT_EQ(error, "made under the game's rules version " +
                         std::to_string(kGameRulesVersion + 1) + "; this program plays version " +
                         std::to_string(kGameRulesVersion));
}

}  // namespace
}  // namespace brimtol
