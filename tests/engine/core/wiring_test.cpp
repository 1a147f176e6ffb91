#include "engine/core/wiring.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/prefab.h"
#include "engine/core/single_instance.h"
#include "engine/platform/headless_app.h"

namespace engine {
namespace {

int checks = 0;

// Lives once; a later copy destroys its own object as it wakes, before its wiring is looked at.
struct Registry : Component {
    GameObject* keeps = nullptr;
    void Awake() override {
        if (!SingleInstance<Registry>::KeepFirst(this)) {
            GameObject::Destroy(&gameObject());
        }
    }
    void CheckWiring(Wiring& wiring) const override {
        ++checks;
        wiring.Require("keeps", keeps);
    }
};

// Points at an object and a list of parts, and relies on the registry.
struct Holder : Component {
    GameObject* target = nullptr;
    std::vector<Component*> parts;
    void CheckWiring(Wiring& wiring) const override {
        ++checks;
        wiring.Require("target", target);
        wiring.RequireEach("parts", parts);
        wiring.RequireInstance("Registry", SingleInstance<Registry>::Get());
    }
};

Registry* MakeRegistry(bool wired) {
    GameObject* object = GameObject::Create("Registry");
    auto* registry = object->AddComponent<Registry>();
    registry->keeps = wired ? object : nullptr;
    return registry;
}

// A holder on an object named `name`, wired all but what `forget` names.
Holder* MakeHolder(const char* name, const std::string& forget = "") {
    GameObject* object = GameObject::Create(name);
    auto* holder = object->AddComponent<Holder>();
    holder->target = forget == "target" ? nullptr : object;
    holder->parts = {holder, forget == "parts" ? nullptr : holder};
    return holder;
}

class WiringTest : public ::testing::Test {
  protected:
    WiringTest() {
        checks = 0;
        // Each death case runs in a process of its own, started afresh.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        app.runtime().RegisterScene("Wired", [] {
            MakeRegistry(true);
            // A duplicate registry, unwired: it is gone before the check.
            MakeRegistry(false);
            MakeHolder("Holder");
        });
    }

    HeadlessApp app;
};

TEST_F(WiringTest, ABuilderThatLeavesAGapStopsWithOneLineNamingSceneObjectAndField) {
    const struct {
        const char* scene;
        std::function<void()> build;
        const char* line;
    } cases[] = {
        {"Forgetful",
         [] {
             MakeRegistry(true);
             MakeHolder("Holder", "target");
         },
         "^brimtol: scene Forgetful: Holder\\.target is not set\n$"},
        {"Gappy",
         [] {
             MakeRegistry(true);
             MakeHolder("Holder", "parts");
         },
         "^brimtol: scene Gappy: Holder\\.parts\\[1\\] is not set\n$"},
        {"Lonely", [] { MakeHolder("Driver"); },
         "^brimtol: scene Lonely: Driver needs a live Registry\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        app.runtime().RegisterScene(c.scene, c.build);
        EXPECT_DEATH(app.runtime().LoadSceneNow(c.scene), c.line);
    }
}

TEST_F(WiringTest, APrefabIsCheckedWhenItIsInstantiated) {
    app.runtime().LoadSceneNow("Wired");
    const Prefab forgetful = [] { return &MakeHolder("Row", "target")->gameObject(); };
    EXPECT_DEATH(Instantiate(forgetful), "^brimtol: scene Wired: Row\\.target is not set\n$");
}

TEST_F(WiringTest, AWiredSceneIsCheckedOnceAtItsBuildAndNeverPerFrame) {
    app.runtime().LoadSceneNow("Wired");
    // The registry and the holder; the duplicate destroyed itself first.
    EXPECT_EQ(checks, 2);
    app.Step(10);
    Instantiate([] { return &MakeHolder("Row")->gameObject(); });
    app.Step(10);
    EXPECT_EQ(checks, 3);
}

}  // namespace
}  // namespace engine
