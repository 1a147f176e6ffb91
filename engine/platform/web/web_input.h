#pragma once

#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/platform/platform.h"

namespace engine {

class InputField;

// The page's events as the game's input. The first touch on the canvas, the left mouse button
// and the space bar hold the primary pointer (positions in CSS pixels from the canvas's top
// left, the unit of the UI's canvas); Escape and P (P not while a text field is typed into)
// call onPauseKey; the wheel scrolls lists. The page never scrolls, zooms, selects or opens its
// long-press menu for the canvas's touches: they are the game's.
//
// A text field takes the phone's keyboard through a hidden text input of the page: a tap on a
// field focuses it inside the tap (the only moment a phone opens its keyboard for a page), and
// what the keyboard types, deletes and pastes, Enter and caret moves reach the field through
// the KeyboardQueue. Before each frame the hidden input follows the selection (a field given
// up lets the keyboard close) and the field's text (a character the field refused is taken out
// of the input too), then the scripts and bots of `next` deliver theirs.
class WebInput final : public PlatformInput {
  public:
    // Escape or P was pressed.
    std::function<void()> onPauseKey;

    WebInput(std::string canvasSelector, PlatformInput& next);
    ~WebInput() override;
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    void Deliver(double dt) override;
    // Lets go of the pointer: the page was hidden or lost the focus, so a release may never come.
    void LetGo();

  private:
    void Install();
    void Uninstall();
    // Holders of the pointer: a touch, the mouse button and the space bar, each may hold it.
    void SetPointerHolder(bool& holder, bool held);
    // The field under `canvasPoint` (CSS pixels), if any: a release there opens the keyboard.
    void FocusTextIfField(glm::vec2 canvasPoint);
    void FollowSelectedField();

    bool OnTouch(int type, const void* event);
    bool OnMouse(int type, const void* event);
    bool OnKey(int type, const void* event);

    std::string selector_;
    PlatformInput& next_;
    glm::vec2 position_{0.0f};
    // The identifier of the touch that holds the pointer, while one does.
    long touchId_ = -1;
    bool touchHolds_ = false;
    bool mouseHolds_ = false;
    bool spaceHolds_ = false;
    // The field the hidden input mirrors, and what it was last told.
    const InputField* mirrored_ = nullptr;
    std::string mirroredText_;
    int mirroredCaret_ = 0;
};

}  // namespace engine
