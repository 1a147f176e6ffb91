/*
 * Drives coroutines through a headless app and reads what they did from the strings they push and
 * from the count of destroyed locals. A started routine runs to its first wait at once, and later
 * steps of the app resume it when that wait is over. The tests cover frame, timed and fixed-step
 * waits, and what ends a routine early: deactivating or destroying its object, but not a scene
 * load that the object outlives.
 */
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/headless_app.h"

namespace engine {
namespace {

// Counts destructions, so a test can see a routine's locals go away.
struct Sentinel {
    // Not owned: the counter lives in the host, which has to outlive the coroutine frame holding
    // this.
    int* destroyed;
    ~Sentinel() { ++*destroyed; }
};

struct Host : Component {
    std::vector<std::string> steps;
    int destroyedLocals = 0;
    Component* body = nullptr;
    float fixedAtY = 0.0f;

    // Two waits make three steps, so it ends in the second frame after its start. The sentinel
    // lives in the coroutine frame and goes when the routine ends or is cut off.
    Routine Frames() {
        Sentinel sentinel{&destroyedLocals};
        steps.push_back("first");
        co_await WaitFrame{};
        steps.push_back("second");
        co_await WaitFrame{};
        steps.push_back("third");
    }
    Routine Seconds(double seconds) {
        steps.push_back("before");
        co_await WaitSeconds{seconds};
        steps.push_back("after@" + std::to_string(Time::FrameCount()));
    }
    Routine Fixed() {
        co_await WaitFixedStep{};
        steps.push_back("fixed");
        // Read straight after resuming, so the height tells whether physics has already moved the
        // body. The test must set body before this point.
        fixedAtY = body->transform().Position().y;
    }
    Routine SelfDeactivating() {
        Sentinel sentinel{&destroyedLocals};
        co_await WaitFrame{};
        // This runs inside the routine's own step, so its frame has to stay alive until the next
        // wait is reached.
        gameObject().SetActive(false);
        steps.push_back("still running after SetActive");
        co_await WaitFrame{};
        steps.push_back("never");
    }
};

// A routine whose frame holds `Bytes` across its wait, for frames of many sizes.
template <std::size_t Bytes>
Routine Holding(int& sum) {
    // Written before the wait and read after it, so the array is kept in the coroutine frame,
    // which grows with Bytes.
    std::array<char, Bytes> held{};
    held.back() = 1;
    co_await WaitFrame{};
    sum += held.back();
}

class RoutineTest : public ::testing::Test {
  protected:
    HeadlessApp app{0.25};
    // Declared after app because the object is created in that app's game.
    Host* host = GameObject::Create("host")->AddComponent<Host>();
};

TEST_F(RoutineTest, FirstStepRunsAtOnceThenOneStepPerFrame) {
    host->StartCoroutine(host->Frames());
    EXPECT_EQ(host->steps, (std::vector<std::string>{"first"}));
    app.Step();
    EXPECT_EQ(host->steps.size(), 2u);
    app.Step();
    EXPECT_EQ(host->steps.size(), 3u);
    EXPECT_EQ(host->destroyedLocals, 1);
    EXPECT_EQ(app.runtime().Routines().LiveCount(), 0u);
}

TEST(RoutineTimeTest, TimedWaitsUseGameTimeAndZeroMeansNextFrame) {
    const struct {
        double seconds;
        std::int64_t frame;  // frame in which it resumes, at 0.25 s per frame
    } cases[] = {{0.0, 1}, {0.1, 1}, {0.25, 1}, {0.26, 2}, {1.0, 4}};
    for (const auto& c : cases) {
        // A new app for each case starts the frame count afresh, so the numbers count from the
        // routine's start.
        HeadlessApp fresh{0.25};
        Host* h = GameObject::Create("h")->AddComponent<Host>();
        h->StartCoroutine(h->Seconds(c.seconds));
        fresh.Step(6);
        ASSERT_EQ(h->steps.size(), 2u) << c.seconds;
        EXPECT_EQ(h->steps[1], "after@" + std::to_string(c.frame)) << c.seconds;
    }
}

TEST_F(RoutineTest, TimedWaitCountsFrameStepsAtSixtyFramesPerSecond) {
    app.SetDeltaTime(1.0 / 60.0);
    host->StartCoroutine(host->Seconds(0.1));
    // 0.1 s is six frames of 1/60 s, and rounding in the sum must not push the resume to a
    // seventh.
    app.Step(6);
    EXPECT_EQ(host->steps.back(), "after@6");
}

TEST_F(RoutineTest, FixedStepWaitResumesRightAfterTheNextPhysicsStep) {
    // A falling body shows whether the physics step has run when the routine resumes.
    auto* body = GameObject::Create("body")->AddComponent<Rigidbody>();
    std::vector<std::string>* steps = &host->steps;
    struct Watch : Component {
        // Runs before the physics step moves the body, so in the first fixed step it logs "still".
        void FixedUpdate() override {
            steps->push_back(body->transform().Position().y < 0.0f ? "moved" : "still");
        }
        std::vector<std::string>* steps = nullptr;
        Rigidbody* body = nullptr;
    };
    auto* watch = GameObject::Create("watch")->AddComponent<Watch>();
    watch->steps = steps;
    watch->body = body;
    host->body = body;
    // Half of the 0.02 s physics step, so the first frame has no fixed step and the second has
    // one.
    app.SetDeltaTime(0.01);
    host->StartCoroutine(host->Fixed());
    app.Step();  // no fixed step yet
    EXPECT_TRUE(host->steps.empty());
    app.Step();
    ASSERT_EQ(host->steps, (std::vector<std::string>{"still", "fixed"}));
    EXPECT_LT(host->fixedAtY, 0.0f) << "the routine resumed after the body fell";
}

TEST_F(RoutineTest, DeactivationDestroysTheRoutineAndReactivationDoesNotResumeIt) {
    host->StartCoroutine(host->Frames());
    host->gameObject().SetActive(false);
    // Checked before any step: the locals are gone as soon as SetActive returns.
    EXPECT_EQ(host->destroyedLocals, 1);
    host->gameObject().SetActive(true);
    app.Step(3);
    EXPECT_EQ(host->steps, (std::vector<std::string>{"first"}));
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsOwnObjectFinishesItsStepThenDies) {
    host->StartCoroutine(host->SelfDeactivating());
    app.Step(3);
    EXPECT_EQ(host->steps, (std::vector<std::string>{"still running after SetActive"}));
    EXPECT_EQ(host->destroyedLocals, 1);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectDoesNothing) {
    host->gameObject().SetActive(false);
    host->StartCoroutine(host->Frames());
    host->gameObject().SetActive(true);
    app.Step(3);
    EXPECT_TRUE(host->steps.empty());
    EXPECT_EQ(host->destroyedLocals, 0);  // never started: its locals never existed
}

TEST_F(RoutineTest, DestroyingTheObjectDestroysItsRoutines) {
    host->StartCoroutine(host->Frames());
    GameObject::Destroy(&host->gameObject());
    // The component's memory lives until the end of the frame; its routine does not.
    EXPECT_EQ(host->destroyedLocals, 1);
    EXPECT_EQ(app.runtime().Routines().LiveCount(), 0u);
}

TEST_F(RoutineTest, RoutinesOfSizesNotSeenBeforeTakeNothingFromTheHeapOnceOneHasRun) {
    // One routine runs to its end first, so that whatever is set up on first use happens before
    // the count is taken.
    host->StartCoroutine(host->Frames());
    app.Step(3);
    int sum = 0;
    const std::size_t before = HeapAllocationCount();
    host->StartCoroutine(Holding<100>(sum));
    host->StartCoroutine(Holding<400>(sum));
    host->StartCoroutine(Holding<900>(sum));
    host->StartCoroutine(Holding<1500>(sum));
    app.Step();
    EXPECT_EQ(HeapAllocationCount(), before);
    EXPECT_EQ(sum, 4);
}

TEST_F(RoutineTest, RoutineOnALongLivedObjectSurvivesASceneLoad) {
    app.runtime().RegisterScene("A", [] { GameObject::Create("a"); });
    app.runtime().RegisterScene("B", [] { GameObject::Create("b"); });
    GameObject::DontDestroyOnLoad(&host->gameObject());
    app.runtime().LoadSceneNow("A");
    host->StartCoroutine(host->Frames());
    // B becomes active during the next step, in which the routine also takes its second step; the
    // step after that brings the third.
    SceneManager::LoadScene("B");
    app.Step();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "B");
    app.Step();
    EXPECT_EQ(host->steps.size(), 3u);
}

}  // namespace
}  // namespace engine
