#include "content/scenes/loading_view_layout.h"

#include "content/scenes/ui_factory.h"

namespace brimtol {

LoadingViewController* BuildLoadingView(engine::Transform* parent) {
    engine::RectTransform* root = MakeRect("LoadingView", parent, UiPlace::Stretch());
    root->ignoreSafeArea = true;
    auto* loading = root->gameObject().AddComponent<LoadingViewController>();
    engine::Transform* view = &root->transform();

    // The backdrop also swallows presses, so nothing under the loading screen reacts.
    engine::Image* backdrop = MakeImage("Backdrop", view, UiPlace::Stretch(), UiPalette::kInk);
    backdrop->raycastTarget = true;
    // Left-aligned from a fixed start, so the word stays put while the dots run.
    loading->loadingTxt = MakeText("LoadingText", view,
                                   UiPlace::At(glm::vec2(0.5f), {40.0f, 60.0f}, {420.0f, 100.0f}),
                                   "LOADING.", 64.0f, UiPalette::kPaper);
    loading->loadingTxt->alignment = engine::TextAnchor::MiddleLeft;
    loading->loadingSlider =
        MakeBar("LoadingBar", view, UiPlace::At(glm::vec2(0.5f), {0.0f, -60.0f}, {480.0f, 32.0f}),
                {1.0f, 1.0f, 1.0f, 0.2f}, UiPalette::kAccent);

    root->gameObject().SetActive(false);
    return loading;
}

}  // namespace brimtol
