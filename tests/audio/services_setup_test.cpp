/*
 * Checks what the services registry holds once a scene has started, and that the first registry
 * stays in place when its scene loads again or a second one is built. A test starts its own
 * AudioWorld before it asks for ServicesManager::Instance(). Identity is judged by address, so a
 * replacement with the same contents would still fail.
 */
#include "content/scenes/services_setup.h"

#include <gtest/gtest.h>

#include <memory>

#include "audio_world.h"
#include "content/sounds/sound_bank.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "services/services_manager.h"
#include "services/share_manager.h"
#include "services/sound_manager.h"

namespace brimtol::test {
namespace {

// Climbs from the component's own transform through its parents, so a component on the root itself
// also counts as below it.
bool Below(const engine::Component& component, const engine::GameObject& root) {
    for (const engine::Transform* t = &component.transform(); t != nullptr; t = t->Parent()) {
        if (&t->gameObject() == &root) {
            return true;
        }
    }
    return false;
}

TEST(ServicesSetupTest, TheRegistryHoldsTheSoundManagerWithTheSharedSoundsAndTheShareManager) {
    AudioWorld world;
    world.Start("Services");
    ServicesManager* services = ServicesManager::Instance();
    ASSERT_NE(services, nullptr);
    const engine::GameObject& root = services->gameObject();
    EXPECT_EQ(root.name(), "Services");
    EXPECT_EQ(root.transform().Parent(), nullptr);
    EXPECT_TRUE(root.IsDontDestroyOnLoad());

    SoundManager* sound = services->SoundManager();
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(services->ShareManager(), nullptr);
    EXPECT_TRUE(Below(*sound, root));
    EXPECT_TRUE(Below(*services->ShareManager(), root));
    ASSERT_NE(sound->soundSource, nullptr);
    ASSERT_NE(sound->musicSource, nullptr);
    EXPECT_NE(sound->soundSource, sound->musicSource);
    EXPECT_FALSE(sound->soundSource->mute());
    EXPECT_FALSE(sound->musicSource->mute());

    const SoundBank& bank = SoundBank::Shared();
    const struct {
        const SoundClip& clip;
        const std::shared_ptr<engine::AudioClip>& expected;
    } clips[] = {{sound->background, bank.background},
                 {sound->button, bank.button},
                 {sound->jump, bank.jump},
                 {sound->normalBreakStack, bank.normalBreakStack},
                 {sound->immortalBreakStack, bank.immortalBreakStack},
                 {sound->passedLevel, bank.passedLevel},
                 {sound->playerDied, bank.playerDied}};
    for (const auto& c : clips) {
        // Without this stop, a clip missing on both sides would compare equal, and the failure
        // text below would read the name through a null pointer.
        ASSERT_NE(c.expected, nullptr);
        EXPECT_EQ(c.clip.AudioClip(), c.expected) << c.expected->name();
    }
}

TEST(ServicesSetupTest, ReloadingTheGameSceneKeepsTheFirstRegistryAndItsMusic) {
    AudioWorld world;
    world.Start("Ingame");
    ServicesManager* first = ServicesManager::Instance();
    ASSERT_NE(first, nullptr);
    SoundManager* sound = first->SoundManager();
    // The game scene starts its music shortly after the level starts.
    ASSERT_TRUE(world.app().StepUntil([&] { return sound->musicSource->isPlaying(); }, 120));
    EXPECT_EQ(sound->musicSource->clip(), SoundBank::Shared().background);

    // The pointers were taken before the first reload, so a registry or sound manager swapped on
    // either round shows here.
    for (int reload = 0; reload < 2; ++reload) {
        engine::SceneManager::LoadScene("Ingame");
        world.app().Step(2);
        EXPECT_EQ(ServicesManager::Instance(), first);
        EXPECT_EQ(first->SoundManager(), sound);
        EXPECT_EQ(sound->jump.AudioClip(), SoundBank::Shared().jump);
    }
}

TEST(ServicesSetupTest, ADuplicateBuiltOutsideASceneLoadStillGivesWayWhole) {
    AudioWorld world;
    world.Start("Services");
    ServicesManager* first = ServicesManager::Instance();
    // Counted once the first registry stands. No frame is stepped before the second count, so
    // whatever the duplicate added must already have left the live count when
    // BuildServicesRegistry returns.
    const std::size_t objects = world.app().runtime().LiveObjectCount();
    BuildServicesRegistry();
    EXPECT_EQ(ServicesManager::Instance(), first);
    EXPECT_EQ(world.app().runtime().LiveObjectCount(), objects);
}

}  // namespace
}  // namespace brimtol::test
