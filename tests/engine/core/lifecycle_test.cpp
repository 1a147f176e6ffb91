/*
 * Pins down when the runtime calls a component: on waking, through the phases of a frame, on
 * activation and reparenting, and around scene changes and destruction. Recorder components write
 * their callbacks to one shared journal; a test acts or steps the app, then takes the journal and
 * compares it whole, so a missing, extra or misplaced call fails. Taking also empties it, which is
 * how setup calls are dropped before the part under test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/prefab.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/headless_app.h"

namespace engine {
namespace {

// Shared by the recorders, so the order between objects shows as well as the order within one.
// SetUp clears it because it lasts from test to test.
std::vector<std::string> journal;

// Writes every callback it receives to the journal as "<tag>.<callback>".
class Recorder : public Component {
  public:
    explicit Recorder(std::string tag, int order = 0) : tag_(std::move(tag)), order_(order) {}
    int ExecutionOrder() const override { return order_; }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }

  private:
    void Log(const char* what) { journal.push_back(tag_ + "." + what); }
    std::string tag_;
    int order_;
};

class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override { journal.clear(); }
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
    // A frame of 0.02 s holds exactly one fixed step.
    HeadlessApp app{0.02};
};

using Log = std::vector<std::string>;

TEST_F(LifecycleTest, OneFrameRunsThePhasesInOrder) {
    GameObject::Create("a")->AddComponent<Recorder>("a");
    EXPECT_EQ(Take(), (Log{"a.Awake", "a.OnEnable"}));
    app.Step();
    EXPECT_EQ(Take(), (Log{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, ExecutionOrderDecidesStartOrderWhateverTheCreationOrder) {
    app.runtime().BeginBuild();
    GameObject::Create("late")->AddComponent<Recorder>("late", 100);
    GameObject::Create("plain")->AddComponent<Recorder>("plain");
    GameObject::Create("early")->AddComponent<Recorder>("early", -100);
    app.runtime().EndBuild();
    // Wake-up calls are not compared here, only Start and the phases after it.
    Take();
    app.SetDeltaTime(0.005);  // no fixed step this frame
    app.Step();
    // Each phase runs through the components before the next begins, rather than each component
    // through its phases.
    EXPECT_EQ(Take(),
              (Log{"early.Start", "plain.Start", "late.Start", "early.Update", "plain.Update",
                   "late.Update", "early.LateUpdate", "plain.LateUpdate", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, ActivationCallsEnableAndDisableAtOnceParentFirst) {
    GameObject* parent = GameObject::Create("p");
    parent->AddComponent<Recorder>("p");
    GameObject* child = GameObject::Create("c", &parent->transform());
    child->AddComponent<Recorder>("c");
    Take();

    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    // The child keeps its own flag and is disabled only through its parent.
    EXPECT_EQ(Take(), (Log{"p.OnDisable", "c.OnDisable"}));

    child->SetActive(false);  // already inactive in the hierarchy: nothing to call
    EXPECT_EQ(Take(), Log{});
    parent->SetActive(true);
    // The child's own flag is off by now, so its parent's return does not enable it.
    EXPECT_EQ(Take(), (Log{"p.OnEnable"}));
    child->SetActive(true);
    EXPECT_EQ(Take(), (Log{"c.OnEnable"}));
}

TEST_F(LifecycleTest, InactiveObjectsAreNotUpdatedOrStartedUntilActive) {
    GameObject* object = GameObject::Create("a");
    object->AddComponent<Recorder>("a");
    object->SetActive(false);
    Take();
    app.Step();
    EXPECT_EQ(Take(), Log{});
    object->SetActive(true);
    app.Step();
    // Start was held back, not lost: it comes in the first frame the object is active.
    EXPECT_EQ(Take(), (Log{"a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDisables) {
    GameObject* off = GameObject::Create("off");
    off->SetActive(false);
    GameObject* object = GameObject::Create("a");
    object->AddComponent<Recorder>("a");
    Take();
    object->transform().SetParent(&off->transform());
    EXPECT_FALSE(object->activeInHierarchy());
    object->transform().SetParent(nullptr);
    // Both calls come from SetParent itself, with no frame in between.
    EXPECT_EQ(Take(), (Log{"a.OnDisable", "a.OnEnable"}));
}

TEST_F(LifecycleTest, DestructionIsImmediateChildrenFirst) {
    GameObject* parent = GameObject::Create("p");
    parent->AddComponent<Recorder>("p");
    GameObject* child = GameObject::Create("c", &parent->transform());
    child->AddComponent<Recorder>("c");
    GameObject* inactive = GameObject::Create("i", &parent->transform());
    inactive->AddComponent<Recorder>("i");
    inactive->SetActive(false);
    Take();
    const Ref<GameObject> parentRef(parent);

    GameObject::Destroy(parent);
    // The inactive child has no OnDisable here, having had it when it was switched off.
    EXPECT_EQ(Take(),
              (Log{"c.OnDisable", "c.OnDestroy", "i.OnDestroy", "p.OnDisable", "p.OnDestroy"}));
    EXPECT_EQ(parentRef.Get(), nullptr);
    app.Step();
    EXPECT_EQ(Take(), Log{});
    EXPECT_EQ(app.runtime().LiveObjectCount(), 0u);
}

TEST_F(LifecycleTest, SceneLoadReplacesTheSceneAtTheEndOfTheFrameAndKeepsLongLivedObjects) {
    app.runtime().RegisterScene("One", [] {
        GameObject::Create("one")->AddComponent<Recorder>("one");
        GameObject* keeper = GameObject::Create("keeper");
        keeper->AddComponent<Recorder>("keeper");
        GameObject::DontDestroyOnLoad(keeper);
    });
    app.runtime().RegisterScene("Two",
                                [] { GameObject::Create("two")->AddComponent<Recorder>("two"); });
    app.runtime().LoadSceneNow("One");
    // Builders set fields first: components wake after the whole setup ran.
    EXPECT_EQ(Take(), (Log{"one.Awake", "one.OnEnable", "keeper.Awake", "keeper.OnEnable"}));
    // Three frames of 0.005 s add up to 0.015, short of a fixed step, so FixedUpdate stays out of
    // the journals below.
    app.SetDeltaTime(0.005);
    app.Step();
    Take();

    // Only a request: scene One gets its whole frame, then is torn down, and Two wakes before Step
    // returns.
    SceneManager::LoadScene("Two");
    EXPECT_EQ(SceneManager::ActiveSceneName(), "One");
    app.Step();
    EXPECT_EQ(Take(), (Log{"one.Update", "keeper.Update", "one.LateUpdate", "keeper.LateUpdate",
                           "one.OnDisable", "one.OnDestroy", "two.Awake", "two.OnEnable"}));
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Two");
    app.Step();
    // Two starts a frame after it woke. The keeper carries on without another Awake or Start.
    EXPECT_EQ(Take(), (Log{"two.Start", "keeper.Update", "two.Update", "keeper.LateUpdate",
                           "two.LateUpdate"}));
}

TEST_F(LifecycleTest, BackgroundLoadIsDoneOnlyInALaterFrame) {
    app.runtime().RegisterScene("A", [] {});
    app.runtime().RegisterScene("B", [] {});
    app.runtime().LoadSceneNow("A");
    // Asks once, then notes in each Update whether the load is done. The scene changes at the end
    // of the second frame, after that frame's Update has noted false, so true first appears in the
    // third.
    struct Loader : Component {
        std::shared_ptr<AsyncOperation> operation;
        std::vector<bool> seen;
        void Update() override {
            if (!operation) {
                operation = SceneManager::LoadSceneAsync("B");
            }
            seen.push_back(operation->isDone());
        }
    };
    GameObject* keeper = GameObject::Create("loader");
    // Must outlast scene A, or the loader would go with it before seeing the load end.
    GameObject::DontDestroyOnLoad(keeper);
    auto* loader = keeper->AddComponent<Loader>();
    app.Step();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "A");
    app.Step();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "B");
    app.Step();
    EXPECT_EQ(loader->seen, (std::vector<bool>{false, false, true}));
}

TEST_F(LifecycleTest, UnknownSceneLeavesTheCurrentOne) {
    app.runtime().RegisterScene("A", [] { GameObject::Create("a"); });
    app.runtime().LoadSceneNow("A");
    SceneManager::LoadScene("Nowhere");
    app.Step();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "A");
    // Scene A's object is still alive: the failed request tears nothing down.
    EXPECT_EQ(app.runtime().LiveObjectCount(), 1u);
}

TEST_F(LifecycleTest, ComponentCreatedDuringUpdateStartsNextFrameBeforeItsFirstUpdate) {
    // Creates a Recorder in the middle of the Update phase, once. The new component wakes at once
    // but joins no later phase of the running frame, not even LateUpdate.
    struct Spawner : Component {
        bool spawned = false;
        void Update() override {
            if (!spawned) {
                spawned = true;
                GameObject::Create("new")->AddComponent<Recorder>("new");
            }
        }
    };
    GameObject::Create("s")->AddComponent<Spawner>();
    app.SetDeltaTime(0.005);
    app.Step();
    EXPECT_EQ(Take(), (Log{"new.Awake", "new.OnEnable"}));
    app.Step();
    EXPECT_EQ(Take(), (Log{"new.Start", "new.Update", "new.LateUpdate"}));
}

TEST_F(LifecycleTest, InstantiateWakesTheTreeAfterItIsBuiltAndPlaced) {
    // Copies position and field as Awake finds them. Both copies start at -1, so an Awake that did
    // not run cannot pass for 7 or (1, 2, 3).
    struct Probe : Component {
        glm::vec3 seenAtAwake{-1.0f};
        float field = 0.0f;
        float fieldAtAwake = -1.0f;
        void Awake() override {
            seenAtAwake = transform().Position();
            fieldAtAwake = field;
        }
    };
    // The factory hands back an inactive root with its field set; Instantiate switches it on, and
    // Awake finds both field and position in place.
    const Prefab prefab = [] {
        GameObject* root = GameObject::Create("root");
        root->AddComponent<Probe>()->field = 7.0f;
        root->SetActive(false);
        return root;
    };
    GameObject* made = Instantiate(prefab, {1, 2, 3});
    EXPECT_TRUE(made->activeSelf());
    EXPECT_EQ(made->GetComponent<Probe>()->seenAtAwake, glm::vec3(1, 2, 3));
    EXPECT_EQ(made->GetComponent<Probe>()->fieldAtAwake, 7.0f);
}

TEST_F(LifecycleTest, FixedStepsFollowTheAccumulatedTime) {
    struct Counter : Component {
        int fixed = 0;
        void FixedUpdate() override { ++fixed; }
    };
    auto* counter = GameObject::Create("c")->AddComponent<Counter>();
    // Steps are 0.02 s long: 60 frames of 1/60 s make 1 s, or 50 steps, and 4 of 0.05 s make 10. A
    // frame of 5 s would owe 250 but gets 16, the limit for one frame.
    const struct {
        double dt;
        int frames;
        int expectedSteps;
    } cases[] = {{0.02, 10, 10}, {1.0 / 60.0, 60, 50}, {0.05, 4, 10}, {5.0, 1, 16}};
    for (const auto& c : cases) {
        counter->fixed = 0;
        app.SetDeltaTime(c.dt);
        app.Step(c.frames);
        EXPECT_EQ(counter->fixed, c.expectedSteps) << "dt " << c.dt;
    }
}

}  // namespace
}  // namespace engine
