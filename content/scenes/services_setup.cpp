/*
 * Assembles one object tree: a root carrying the registry, and under it a child object for each of
 * the three services. The file-local builders each create a child, attach its component, fill in
 * its fields and hand back the pointer, which the registry then stores. Sounds come from the
 * shared bank, while sharing and leaderboard values are copied from the caller's settings. The
 * whole assembly runs inside one BeginBuild/EndBuild pair, so a builder added here belongs between
 * those two calls.
 */
#include "content/scenes/services_setup.h"

#include "content/sounds/sound_bank.h"
#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "services/leaderboard_manager.h"
#include "services/services_manager.h"
#include "services/share_manager.h"
#include "services/sound_clip.h"
#include "services/sound_manager.h"

namespace brimtol {

namespace {

// Needs no settings, unlike its siblings. Both audio sources sit on the manager's own object, so
// they share its lifetime, and being separate components they can be set up and played
// independently.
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

// Copies field by field, so a new sharing setting reaches the manager only once it gets a line
// here.
ShareManager* BuildShareManager(engine::Transform& parent, const DeploymentSettings& settings) {
    auto* share = engine::GameObject::Create("ShareManager", &parent)->AddComponent<ShareManager>();
    share->appUrl = settings.appUrl;
    share->titterAddress = settings.titterAddress;
    share->facebookAddress = settings.facebookAddress;
    share->fbAppID = settings.fbAppID;
    share->pictureUrl = settings.pictureUrl;
    share->textToDisplay = settings.textToDisplay;
    share->tweetLanguage = settings.tweetLanguage;
    share->caption = settings.caption;
    share->description = settings.description;
    share->replayPageUrl = settings.replayPageUrl;
    return share;
}

// The client is likewise filled in after AddComponent returns, so these values are in place before
// waking only because the caller holds the build open.
LeaderboardManager* BuildLeaderboardManager(engine::Transform& parent,
                                            const DeploymentSettings& settings) {
    auto* client = engine::GameObject::Create("LeaderboardManager", &parent)
                       ->AddComponent<LeaderboardManager>();
    client->maxUser = settings.maxUser;
    client->leaderboardServiceUrl = settings.leaderboardServiceUrl;
    client->leaderboardPrivateCode = settings.leaderboardPrivateCode;
    client->leaderboardPublicCode = settings.leaderboardPublicCode;
    client->leaderboardVerified = settings.leaderboardVerified;
    client->internetCheckUrl = settings.internetCheckUrl;
    return client;
}

}  // namespace

engine::GameObject* BuildServicesRegistry(const DeploymentSettings& settings) {
    // Wiring finishes before the registry wakes, also outside a scene load: a duplicate must
    // not destroy itself while its services are still being attached.
    engine::Runtime::Current().BeginBuild();
    // Created without a parent; the services hang below it and so go with it when a duplicate is
    // destroyed.
    engine::GameObject* root = engine::GameObject::Create("Services");
    auto* services = root->AddComponent<ServicesManager>();
    services->soundManager = BuildSoundManager(root->transform());
    services->shareManager = BuildShareManager(root->transform(), settings);
    services->leaderboardManager = BuildLeaderboardManager(root->transform(), settings);
    engine::Runtime::Current().EndBuild();
    // When another registry already lives, this root may be the copy that destroys itself, so
    // don't rely on it to reach the services.
    return root;
}

}  // namespace brimtol
