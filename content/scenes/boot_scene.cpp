/*
 * Puts the first scene's objects together in one pass and leaves the next step to InitLoader. The
 * services registry and view manager come first, then the level backdrop and a camera, then the
 * title card. None of these objects is returned or kept in a variable here, so InitLoader is told
 * only the name of the scene to open.
 */
#include "content/scenes/boot_scene.h"

#include "content/scenes/level_backdrop.h"
#include "content/scenes/services_setup.h"
#include "content/scenes/ui_factory.h"
#include "content/scenes/view_manager_setup.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "screens/init_loader.h"

namespace brimtol {

namespace {

// The title card: on a canvas of the boot scene's own, so it goes with the scene.
void BuildTitleCard() {
    engine::GameObject* card = engine::GameObject::Create("TitleCard");
    card->AddComponent<engine::Canvas>()->referenceResolution = kCanvasReference;
    MakeText("GameName", &card->transform(),
             UiPlace::At(glm::vec2(0.5f), {0.0f, 120.0f}, {680.0f, 170.0f}), "BRIMTOL", 120.0f,
             UiPalette::kInk);
    MakeImage("Rule", &card->transform(),
              UiPlace::At(glm::vec2(0.5f), {0.0f, 10.0f}, {220.0f, 14.0f}), UiPalette::kAccent,
              7.0f);
    MakeText("Tagline", &card->transform(),
             UiPlace::At(glm::vec2(0.5f), {0.0f, -70.0f}, {680.0f, 70.0f}), "HOLD TO SMASH THROUGH",
             40.0f, UiPalette::kInk);
}

}  // namespace

void BuildBootScene(const GameSetup& setup) {
    BuildServicesRegistry(setup.settings);
    BuildViewManager();
    BuildLevelBackdrop(setup);
    engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    BuildTitleCard();
    // The name is set after AddComponent returns, so InitLoader's constructor cannot read it.
    engine::GameObject::Create("InitLoader")->AddComponent<InitLoader>()->mainSceneName = "Home";
}

}  // namespace brimtol
