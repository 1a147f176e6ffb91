#include "content/scenes/services_setup.h"

#include "content/sounds/sound_bank.h"
#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "services/services_manager.h"
#include "services/share_manager.h"
#include "services/sound_clip.h"
#include "services/sound_manager.h"

namespace brimtol {

namespace {

SoundManager* BuildSoundManager(engine::Transform& parent) {
    engine::GameObject* object = engine::GameObject::Create("SoundManager", &parent);
    auto* sound = object->AddComponent<SoundManager>();
    sound->soundSource = object->AddComponent<engine::AudioSource>();
    sound->musicSource = object->AddComponent<engine::AudioSource>();
    const SoundBank& bank = SoundBank::Shared();
    sound->background = SoundClip(bank.background);
    sound->button = SoundClip(bank.button);
    sound->jump = SoundClip(bank.jump);
    sound->normalBreakStack = SoundClip(bank.normalBreakStack);
    sound->immortalBreakStack = SoundClip(bank.immortalBreakStack);
    sound->passedLevel = SoundClip(bank.passedLevel);
    sound->playerDied = SoundClip(bank.playerDied);
    return sound;
}

}  // namespace

engine::GameObject* BuildServicesRegistry() {
    // Wiring finishes before the registry wakes, also outside a scene load: a duplicate must
    // not destroy itself while its services are still being attached.
    engine::Runtime::Current().BeginBuild();
    engine::GameObject* root = engine::GameObject::Create("Services");
    auto* services = root->AddComponent<ServicesManager>();
    services->soundManager = BuildSoundManager(root->transform());
    services->shareManager = engine::GameObject::Create("ShareManager", &root->transform())
                                 ->AddComponent<ShareManager>();
    engine::Runtime::Current().EndBuild();
    return root;
}

}  // namespace brimtol
