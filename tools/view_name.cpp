/*
 * Names the visible screen by asking the view manager for its views in a fixed order, home,
 * loading, then in-game, and taking the first that is active in the hierarchy.
 */
#include "tools/view_name.h"

#include "engine/core/game_object.h"
#include "screens/end_game_view_controller.h"
#include "screens/home_view_controller.h"
#include "screens/ingame_view_controller.h"
#include "screens/loading_view_controller.h"
#include "screens/view_manager.h"

namespace brimtol {

namespace {

bool IsShown(const engine::Component* view) {
    return view != nullptr && view->gameObject().activeInHierarchy();
}

}  // namespace

std::string_view ViewName() {
    const ViewManager* views = ViewManager::Instance();
    if (views == nullptr) {
        return "";
    }
    if (IsShown(views->HomeViewController())) {
        return "home";
    }
    if (IsShown(views->LoadingViewController())) {
        return "loading";
    }
    if (const IngameViewController* ingame = views->IngameViewController(); IsShown(ingame)) {
        // The end view is looked at only while the in-game view is active, and then takes
        // precedence over it.
        return IsShown(ingame->endGameViewControl) ? "end" : "ingame";
    }
    return "";
}

}  // namespace brimtol
