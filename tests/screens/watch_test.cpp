/*
 * Plays whole levels headlessly in the game scene, then has the same scene play the recordings
 * back, and checks what the watch card and the end-of-level view show. PlayOwn drives an attempt
 * to its end and returns the recorder's replay with the final state and ring counts; Watch queues
 * such a replay, reloads the scene and steps once, after which the card can be read. Queuing comes
 * before the load, since the scene takes up the run as it starts. The outcome wording and the
 * choice of watchable replay texts are tested without any scene.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/link_sharing.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "gameplay/replay_playback.h"
#include "gameplay/replay_recorder.h"
#include "records/preference_key.h"
#include "replay/replay_codec.h"
#include "replay/rules_version.h"
#include "screens/end_game_view_controller.h"
#include "screens/ingame_view_controller.h"
#include "screens/scene_loader.h"
#include "screens/watch_view_controller.h"
#include "screens_world.h"
#include "tests/services/layout_probe.h"
#include "tools/bot_player.h"
#include "tools/scripted_player.h"

namespace brimtol::test {
namespace {

constexpr double kDt = 1.0 / 60.0;
// At kDt this is 36000 / 60 = 600 seconds of game time. It bounds the play loops, so a run that
// never ends fails an assertion instead of hanging the test.
constexpr int kFrameCap = 36000;

// A missing manager counts as not ended, so this can be asked while no game scene is up. A
// recording that runs out in mid-level leaves it false too, because only the level's own state
// counts.
bool Ended() {
    const IngameManager* manager = IngameManager::Instance();
    return manager != nullptr && (manager->IngameState() == IngameState::Ingame_CompletedLevel ||
                                  manager->IngameState() == IngameState::Ingame_GameOver);
}

// An attempt the player made, as the game recorded it, and what it came to.
struct OwnAttempt {
    std::shared_ptr<const Replay> replay;
    IngameState end = IngameState::Ingame_Playing;
    int ringsBroken = 0;
    int totalRings = 0;
};

// The real game scene of the shipped table: the player's own attempts, and runs watched in it.
class WatchTest : public ::testing::Test {
  protected:
    // The settings go in through the constructor because the world is built with them; a derived
    // fixture cannot change them afterwards.
    explicit WatchTest(DeploymentSettings settings = {})
        : world(kDt, LevelTable::LoadEmbedded(), std::move(settings)) {}

    // Plays `level` as the player, holding as `hold` says each frame, to its end.
    OwnAttempt PlayOwn(int level, const std::function<bool()>& hold) {
        // The level is chosen through the saved progress, so it has to be in the store before the
        // scene loads.
        world.store().SetInt(PreferenceKey::SAVED_LEVEL_PPK, level);
        world.Load("Ingame");
        // Its manager starts in the first frame, which builds the level.
        world.Step();
        // Input is set before each step, so the frame about to run sees it. Ended() is checked
        // first, so no hold is asked for once the level is over.
        for (int frame = 0; frame < kFrameCap && !Ended(); ++frame) {
            engine::Input::SetHeld(hold());
            world.Step();
        }
        // The held state outlasts the loop, so without this the steps below would run with the
        // press still down.
        engine::Input::SetHeld(false);
        const IngameManager& manager = *IngameManager::Instance();
        // Read before stepping on, so it describes the moment the level ended. The values fill
        // OwnAttempt in field order: replay, end, ringsBroken, totalRings.
        const OwnAttempt own{ReplayRecorder::LastAttempt(), manager.IngameState(),
                             manager.CurrentBrokenStack(), manager.TotalStack()};
        // The end-of-level view comes, as it does before the player can do anything else.
        world.StepSeconds(0.6);
        return own;
    }
    OwnAttempt PlayWithBot(int level) {
        const BotPlayer bot;
        return PlayOwn(level, [&] { return bot.WantsHold(static_cast<float>(kDt)); });
    }
    // An eager player whose long drives end on a deadly slice.
    OwnAttempt PlayToAFall(int level) {
        ScriptedPlayer eager(ScriptedPlayer::Style::Eager, 1);
        // The ball's state is tested first, so the scripted player is not consulted while the ball
        // is not living. The ball is dereferenced unchecked, which relies on PlayOwn having
        // stepped the loaded scene before it first calls this.
        const auto hold = [&] {
            const PlayerController* ball = PlayerController::Instance();
            return ball->PlayerState() == PlayerState::Player_Living && eager.WantsHold(kDt);
        };
        return PlayOwn(level, hold);
    }

    void Watch(std::shared_ptr<const Replay> replay, std::string caption) {
        // The step after the load is the frame in which the scene's objects start; the tests read
        // the card straight after it.
        ReplayPlayback::Queue(std::move(replay), ReplayPlayback::Mode::Watch, std::move(caption));
        world.Load("Ingame");
        world.Step();
    }

    // Looked up anew on each call, so a test can load another scene in between without keeping a
    // reference into the previous one.
    IngameViewController& host() { return *world.views().IngameViewController(); }
    WatchViewController& card() { return *host().watchViewControl; }
    EndGameViewController& end() { return *host().endGameViewControl; }
    int SavedLevel() { return world.store().GetInt(PreferenceKey::SAVED_LEVEL_PPK, 0); }
    glm::vec2 CloseButton() {
        return RectOf(*Find<engine::Image>(card().transform(), "Face")).Center();
    }

    ScreensWorld world;
};

// While it plays, the card names the run; the player's taps never drive the ball, so the run
// comes to what the attempt came to. Then the card says how it went, no end-of-level view
// comes, nothing is saved or recorded, and a tap on the card goes home.
TEST_F(WatchTest, TheCardNamesTheRunThenSaysHowItEndedAndATapOnItGoesHome) {
    for (const bool completed : {true, false}) {
        SCOPED_TRACE(completed ? "completed" : "failed");
        const int level = completed ? 12 : 30;
        const OwnAttempt own = completed ? PlayWithBot(level) : PlayToAFall(level);
        ASSERT_NE(own.replay, nullptr);
        // Makes sure the scripted play came to the intended end; otherwise the failed case could
        // pass while watching a completed run.
        ASSERT_EQ(own.end == IngameState::Ingame_CompletedLevel, completed);
        // Taken after the attempt, which may itself have changed the saved level, so a later
        // difference can only come from watching.
        const int saved = SavedLevel();

        Watch(own.replay, "Alice · Level\u00a0" + std::to_string(level));
        ASSERT_TRUE(card().gameObject().activeInHierarchy());
        EXPECT_EQ(card().captionTxt->text(), "Alice · Level\u00a0" + std::to_string(level));
        EXPECT_EQ(card().statusTxt->text(), "Watching");
        EXPECT_FALSE(card().hintTxt->gameObject().activeSelf());
        EXPECT_FALSE(card().cardButton->interactable);
        bool endViewShown = false;
        for (int frame = 0; frame < kFrameCap && !Ended(); ++frame) {
            // Holds for 25 frames of every 40 and lets go for 15, a pattern unrelated to the
            // recording. If it reached the ball, the end state or ring count compared below could
            // differ.
            engine::Input::SetHeld(frame % 40 < 25);
            world.Step();
        }
        engine::Input::SetHeld(false);
        ASSERT_TRUE(Ended());
        EXPECT_EQ(IngameManager::Instance()->IngameState(), own.end);
        EXPECT_EQ(IngameManager::Instance()->CurrentBrokenStack(), own.ringsBroken);
        // Sixty frames are one second, longer than the 0.6 seconds PlayOwn gives the end view to
        // come. Looking after each frame also catches a view that shows only briefly.
        for (int frame = 0; frame < 60; ++frame) {
            world.Step();
            endViewShown = endViewShown || end().gameObject().activeSelf();
        }
        EXPECT_FALSE(endViewShown);
        EXPECT_EQ(card().statusTxt->text(),
                  WatchViewController::Outcome(own.end, own.ringsBroken, own.totalRings));
        EXPECT_TRUE(card().hintTxt->gameObject().activeSelf());
        EXPECT_EQ(SavedLevel(), saved);
        // Comparing shared pointers compares identity: the last attempt must still be the very
        // same object, so even an identical new recording would fail.
        EXPECT_EQ(ReplayRecorder::LastAttempt(), own.replay) << "a watched run is not recorded";

        world.Tap(card().cardTrans);
        // The way home passes through the Loading scene, and the target is read while that scene
        // is active, before waiting up to 300 frames (5 seconds) for Home.
        ASSERT_TRUE(world.StepUntil([&] { return world.Scene() == "Loading"; }, 30));
        EXPECT_EQ(SceneLoader::TargetScene(), "Home");
        ASSERT_TRUE(world.StepUntil([&] { return world.Scene() == "Home"; }, 300));
    }
}

TEST_F(WatchTest, TheCloseButtonGoesHomeAtAnyTimeButTheCardOnlyOnceTheRunIsOver) {
    const OwnAttempt own = PlayWithBot(12);
    Watch(own.replay, "Alice · Level\u00a012");
    world.StepSeconds(0.5);
    world.Tap(card().cardTrans);
    // Gives a wrongly accepted tap half a second to leave the scene before the check that it has
    // not.
    world.StepSeconds(0.5);
    EXPECT_EQ(world.Scene(), "Ingame");
    world.Tap(CloseButton());
    ASSERT_TRUE(world.StepUntil([&] { return world.Scene() == "Loading"; }, 30));
    EXPECT_EQ(SceneLoader::TargetScene(), "Home");
}

TEST_F(WatchTest, ARecordingCutOffBeforeItsAttemptEndedSaysSo) {
    const OwnAttempt own = PlayWithBot(12);
    // The recorded replay is shared and const, so the cut is made on a copy.
    Replay cut = *own.replay;
    cut.frames = 20;
    cut.result = Replay::Result::Running;
    // With 20 frames left, numbered 0 to 19, holds beginning at 20 or later are dropped and those
    // reaching past the cut are shortened. For example, 15 to 32 becomes 15 to 20, while 40 to 50
    // disappears.
    std::erase_if(cut.holds, [](const Replay::Hold& hold) { return hold.begin >= 20; });
    for (Replay::Hold& hold : cut.holds) {
        hold.end = std::min<std::int64_t>(hold.end, 20);
    }
    Watch(std::make_shared<const Replay>(cut), "Alice · Level\u00a012");
    // Together with the step inside Watch this makes 26 frames, past the 20 recorded. The level
    // itself is unfinished, so the card has to react to the recording running out and not to
    // Ended().
    world.Step(25);
    EXPECT_FALSE(Ended());
    EXPECT_EQ(card().statusTxt->text(), "The recording ends here");
    EXPECT_TRUE(card().cardButton->interactable);
}

TEST_F(WatchTest, TheBootSceneGoesOnToARunQueuedToBeWatched) {
    const OwnAttempt own = PlayWithBot(12);
    ReplayPlayback::Queue(own.replay, ReplayPlayback::Mode::Watch, "Shared run · Level\u00a012");
    world.Load("Boot");
    ASSERT_TRUE(world.StepUntil([&] { return world.Scene() != "Boot"; }, 180));
    EXPECT_EQ(world.Scene(), "Ingame");
    world.Step();
    ASSERT_NE(ReplayPlayback::Instance(), nullptr);
    EXPECT_TRUE(ReplayPlayback::Instance()->Watching());
    EXPECT_EQ(card().captionTxt->text(), "Shared run · Level\u00a012");
}

TEST(WatchOutcome, SaysTheShareOfTheRingsAFailedRunBroke) {
    const struct {
        IngameState state;
        int broken;
        int total;
        const char* said;
    } cases[] = {{IngameState::Ingame_CompletedLevel, 20, 20, "Completed"},
                 {IngameState::Ingame_GameOver, 9, 20, "Failed at 45 %"},
                 {IngameState::Ingame_GameOver, 19, 20, "Failed at 95 %"},
                 {IngameState::Ingame_GameOver, 199, 200, "Failed at 99 %"},
                 {IngameState::Ingame_GameOver, 0, 0, "Failed at 0 %"}};
    for (const auto& c : cases) {
        EXPECT_EQ(WatchViewController::Outcome(c.state, c.broken, c.total), c.said);
    }
    EXPECT_EQ(WatchViewController::Caption("Alice", 12), "Alice · Level\u00a012");
}

// What a game watches: a replay of its rules, on its table, at its step; anything else is one
// line that quotes nothing of the text.
TEST(WatchableReplay, OnlyOneOfThisGamesRulesTableAndStepIsWatched) {
    // Not mentioned again below, but it sets up the running game, with level table 77, that
    // ReadWatchable measures each text against.
    const TestGame game({.levelTableId = 77});
    // The frame step is left at its default, which therefore has to match the game's for the first
    // two cases to be accepted.
    Replay made;
    made.rulesVersion = kGameRulesVersion;
    made.levelTableId = 77;
    made.level = 4;
    made.frames = 30;
    made.holds = {{3, 9}};
    // Changes one field of a fresh copy, so each refused replay differs from the accepted one in a
    // single respect.
    const auto with = [&](auto change) {
        Replay replay = made;
        change(replay);
        return ReplayCodec::EncodeText(replay);
    };
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"this game's", ReplayCodec::EncodeText(made), ""},
        {"its binary form", ReplayCodec::Encode(made), ""},
        {"another table", with([](Replay& r) { r.levelTableId = 78; }),
         "made on another level table"},
        {"another step", with([](Replay& r) { r.frameStep = 0.02; }),
         "played at another frame step"},
        {"other rules", with([](Replay& r) { r.rulesVersion = kGameRulesVersion + 1; }),
         "made under the game's rules version"},
        {"no replay", "zzzz-not-a-replay-zzzz", "zzzz"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::shared_ptr<const Replay> read = ReplayPlayback::ReadWatchable(c.text, error);
        // The case's name decides which checks it gets, so renaming a case changes its test. The
        // std::string makes this compare text; two plain char pointers would compare addresses.
        if (std::string(c.name) == "this game's" || std::string(c.name) == "its binary form") {
            ASSERT_NE(read, nullptr) << error;
            EXPECT_EQ(*read, made);
            continue;
        }
        EXPECT_EQ(read, nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
        if (std::string(c.name) == "no replay") {
            // Here the expected text is reversed: it is a piece of the input that must not appear
            // in the message.
            EXPECT_EQ(error.find(c.error), std::string::npos) << "the text is not quoted";
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

class ShareRunTest : public WatchTest {
  protected:
    // Static because it runs as an argument to the base constructor, before any part of the
    // fixture exists.
    static DeploymentSettings Sharing() {
        DeploymentSettings settings;
        settings.replayPageUrl = "https://brimtol.example/play/";
        return settings;
    }
    ShareRunTest() : WatchTest(Sharing()) {}
};

// After the player's own attempt, completed or failed, the end view's button passes on the link
// that plays it on the replay page; with no clipboard but the program's, "copied" is said.
TEST_F(ShareRunTest, TheEndViewPassesOnTheLinkOfTheAttemptJustMade) {
    for (const bool completed : {true, false}) {
        SCOPED_TRACE(completed ? "completed" : "failed");
        const OwnAttempt own = completed ? PlayWithBot(12) : PlayToAFall(30);
        ASSERT_TRUE(end().gameObject().activeSelf());
        world.StepSeconds(0.8);
        ASSERT_TRUE(end().shareRunButtonTrans->gameObject().activeSelf());
        EXPECT_EQ(end().shareRunCaptionTxt->text(), EndGameViewController::kShareRunCaption);
        world.Tap(end().shareRunButtonTrans);
        const std::string prefix = "https://brimtol.example/play/#replay=";
        const std::string& link = engine::LinkSharing::LastLink();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. It has to hold before substr below cuts the prefix off to leave the encoded
        // replay.
        ASSERT_EQ(link.rfind(prefix, 0), 0u);
        std::string error;
        EXPECT_EQ(ReplayCodec::Decode(link.substr(prefix.size()), error), *own.replay) << error;
        EXPECT_EQ(end().shareRunCaptionTxt->text(), EndGameViewController::kLinkCopiedCaption);
        EXPECT_EQ(world.Scene(), "Ingame") << "the tap went to the button, not the open screen";
        // Steps just past the time the notice stays up, so the caption must have returned to its
        // first wording.
        world.StepSeconds(EndGameViewController::kLinkCopiedSeconds + 0.1);
        EXPECT_EQ(end().shareRunCaptionTxt->text(), EndGameViewController::kShareRunCaption);
    }
}

// This fixture sets no replayPageUrl. The end view is asserted to be showing first, so the button
// is not hidden merely because its view is.
TEST_F(WatchTest, WithNoReplayPageTheEndViewHasNoRunToShare) {
    PlayWithBot(12);
    ASSERT_TRUE(end().gameObject().activeSelf());
    EXPECT_FALSE(end().shareRunButtonTrans->gameObject().activeSelf());
}

}  // namespace
}  // namespace brimtol::test
