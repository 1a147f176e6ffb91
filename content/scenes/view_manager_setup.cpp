#include "content/scenes/view_manager_setup.h"

#include "content/scenes/home_view_layout.h"
#include "content/scenes/ingame_view_layout.h"
#include "content/scenes/loading_view_layout.h"
#include "content/scenes/ui_factory.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"

namespace brimtol {

ViewManager* BuildViewManager() {
    // Wiring finishes before anything wakes, also outside a scene load.
    engine::Runtime::Current().BeginBuild();
    engine::GameObject* root = engine::GameObject::Create("ViewManager");
    // First on the object: a duplicate is gone before its canvas and views come alive.
    auto* views = root->AddComponent<ViewManager>();
    root->AddComponent<engine::Canvas>()->referenceResolution = kCanvasReference;
    views->homeViewControl = BuildHomeView(&root->transform());
    views->loadingViewControl = BuildLoadingView(&root->transform());
    views->ingameViewControl = BuildIngameView(&root->transform());
    engine::Runtime::Current().EndBuild();
    return views;
}

}  // namespace brimtol
