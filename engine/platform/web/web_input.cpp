/*
 * Turns browser events into queued game input. The callbacks registered by Install land in
 * OnTouch, OnMouse and OnKey, which keep the last pointer position and pass presses and releases
 * through SetPointerHolder, so that several devices act as one pointer. Text takes another path:
 * the page's script calls the exported C functions, which fill the KeyboardQueue. In the other
 * direction, FocusTextIfField and FollowSelectedField tell the hidden input which field, text and
 * caret to show, and share a record of what it was last told.
 */
#include "engine/platform/web/web_input.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <string_view>

#include "engine/input/input.h"
#include "engine/input/keyboard.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"

extern "C" {
// brimtol_web_library.js
void brimtol_text_focus(const char* text, int caret);
void brimtol_text_blur();
int brimtol_text_focused();

// What the hidden text input passes on: a key by its KeyboardEvent::Kind, and inserted text.
EMSCRIPTEN_KEEPALIVE void brimtol_web_key(int kind) {
    engine::KeyboardQueue::QueueKey(static_cast<engine::KeyboardEvent::Kind>(kind));
}

EMSCRIPTEN_KEEPALIVE void brimtol_web_text(const char* utf8, int pasted) {
    if (pasted != 0) {
        engine::KeyboardQueue::QueuePaste(utf8);
    } else {
        engine::KeyboardQueue::QueueText(utf8);
    }
}
}

namespace engine {

namespace {

// The kinds brimtol_web_library.js sends by number.
static_assert(static_cast<int>(KeyboardEvent::Kind::Backspace) == 1);
static_assert(static_cast<int>(KeyboardEvent::Kind::Submit) == 3);
static_assert(static_cast<int>(KeyboardEvent::Kind::CaretLeft) == 4);
static_assert(static_cast<int>(KeyboardEvent::Kind::CaretRight) == 5);

// Null both when nothing is selected and when the selected object is no InputField, so callers use
// it as the test for typing.
const InputField* SelectedField() {
    return dynamic_cast<const InputField*>(EventSystem::Current().currentSelected());
}

// The comparison is exact and case-sensitive: a letter typed with Shift arrives as its capital, so
// a caller that wants both cases has to ask for both.
bool IsKey(const EmscriptenKeyboardEvent& event, const char* key) {
    return std::strcmp(event.key, key) == 0;
}

// Wheel steps of one notch, whatever unit the browser measures the wheel in.
float WheelSteps(const EmscriptenWheelEvent& event) {
    // The browser counts downward scrolling as positive and the result is negated: 250 pixels down
    // gives -2.5 steps, 3 lines down gives -1, and in the remaining mode, pages, one page down
    // gives -1.
    switch (event.deltaMode) {
        case DOM_DELTA_PIXEL:
            return static_cast<float>(-event.deltaY / 100.0);
        case DOM_DELTA_LINE:
            return static_cast<float>(-event.deltaY / 3.0);
        default:
            return static_cast<float>(-event.deltaY);
    }
}

}  // namespace

WebInput::WebInput(std::string canvasSelector, PlatformInput& next)
    : selector_(std::move(canvasSelector)), next_(next) {
    Install();
}

// The callbacks hold a raw `this`, so they are removed before the object dies. LetGo then queues
// the release of a pointer still held, or the game would go on seeing it pressed.
WebInput::~WebInput() {
    Uninstall();
    LetGo();
}

void WebInput::Install() {
    const char* canvas = selector_.c_str();
    // The browser API takes plain function pointers, so the lambdas capture nothing and get the
    // object back from the user-data argument.
    const auto touch = [](int type, const EmscriptenTouchEvent* event, void* self) -> EM_BOOL {
        return static_cast<WebInput*>(self)->OnTouch(type, event);
    };
    emscripten_set_touchstart_callback(canvas, this, EM_FALSE, touch);
    emscripten_set_touchmove_callback(canvas, this, EM_FALSE, touch);
    emscripten_set_touchend_callback(canvas, this, EM_FALSE, touch);
    emscripten_set_touchcancel_callback(canvas, this, EM_FALSE, touch);

    const auto mouse = [](int type, const EmscriptenMouseEvent* event, void* self) -> EM_BOOL {
        return static_cast<WebInput*>(self)->OnMouse(type, event);
    };
    emscripten_set_mousedown_callback(canvas, this, EM_FALSE, mouse);
    emscripten_set_mousemove_callback(canvas, this, EM_FALSE, mouse);
    // A release outside the canvas still lets go.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, mouse);

    const auto key = [](int type, const EmscriptenKeyboardEvent* event, void* self) -> EM_BOOL {
        return static_cast<WebInput*>(self)->OnKey(type, event);
    };
    // Keys are heard on the window because a canvas gets key events only while it has the focus
    // itself, which it lacks while the hidden text input is focused.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, key);

    emscripten_set_wheel_callback(canvas, this, EM_FALSE,
                                  [](int, const EmscriptenWheelEvent* event, void*) -> EM_BOOL {
                                      EventSystem::Current().QueueScroll(WheelSteps(*event));
                                      // Returning true cancels the browser's default action, here
                                      // the scrolling of the page.
                                      return EM_TRUE;
                                  });
    // Releases that happen elsewhere never reach us: let go on losing the focus.
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE,
                                 [](int, const EmscriptenFocusEvent*, void* self) -> EM_BOOL {
                                     static_cast<WebInput*>(self)->LetGo();
                                     return EM_FALSE;
                                 });
}

// A null callback removes the handler for that target and event. The targets must match those in
// Install: a new registration there needs its counterpart here.
void WebInput::Uninstall() {
    const char* canvas = selector_.c_str();
    emscripten_set_touchstart_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchmove_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchend_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_touchcancel_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousedown_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousemove_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_wheel_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
}

// `holder` must be one of the three hold flags, as the state is compared before and after it
// changes. Only the first hold queues a press and only the last let-go queues a release. With the
// mouse down, pressing space queues nothing; releasing the mouse then queues nothing either, and
// the release comes when space goes up. Callers set position_ first, since both events carry it.
void WebInput::SetPointerHolder(bool& holder, bool held) {
    const bool before = touchHolds_ || mouseHolds_ || spaceHolds_;
    holder = held;
    const bool after = touchHolds_ || mouseHolds_ || spaceHolds_;
    if (after && !before) {
        Input::QueuePress(position_);
    } else if (before && !after) {
        Input::QueueRelease(position_);
    }
}

// Forgetting the touch's identifier makes OnTouch ignore the rest of that finger's moves and its
// end. However many holders there were, at most one release is queued, and none if the pointer was
// free.
void WebInput::LetGo() {
    touchId_ = -1;
    SetPointerHolder(touchHolds_, false);
    SetPointerHolder(mouseHolds_, false);
    SetPointerHolder(spaceHolds_, false);
}

bool WebInput::OnTouch(int type, const void* data) {
    const auto& event = *static_cast<const EmscriptenTouchEvent*>(data);
    for (int i = 0; i < event.numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event.touches[i];
        // The event lists the fingers that are still down as well; only the changed ones are what
        // it reports.
        if (!touch.isChanged) {
            continue;
        }
        const bool starts = type == EMSCRIPTEN_EVENT_TOUCHSTART;
        // The first finger to start is adopted while no other is followed. A second finger is
        // ignored until the first lifts, and even then it does not take over, because only a new
        // touch start is adopted.
        if (starts && touchId_ < 0) {
            touchId_ = touch.identifier;
        }
        if (touch.identifier != touchId_) {
            continue;
        }
        position_ = {static_cast<float>(touch.targetX), static_cast<float>(touch.targetY)};
        if (starts) {
            SetPointerHolder(touchHolds_, true);
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            Input::QueueMove(position_);
        } else {
            touchId_ = -1;
            SetPointerHolder(touchHolds_, false);
            // A cancelled touch lets go of the pointer like a finished one, but it was no tap, so
            // it must not open the keyboard.
            if (type == EMSCRIPTEN_EVENT_TOUCHEND) {
                FocusTextIfField(position_);
            }
        }
    }
    // The touches are the game's: no scrolling, zooming, long-press menu or emulated mouse.
    return EM_TRUE;
}

bool WebInput::OnMouse(int type, const void* data) {
    const auto& event = *static_cast<const EmscriptenMouseEvent*>(data);
    // The release is registered on the document, so its target coordinates are not relative to the
    // canvas. The last position seen on the canvas is kept and used for the release instead.
    if (type != EMSCRIPTEN_EVENT_MOUSEUP) {
        position_ = {static_cast<float>(event.targetX), static_cast<float>(event.targetY)};
    }
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        Input::QueueMove(position_);
        return EM_FALSE;
    }
    // Button 0 is the left one. The others still update the position above but hold nothing.
    if (event.button != 0) {
        return EM_FALSE;
    }
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        SetPointerHolder(mouseHolds_, true);
        // No text selection, and the hidden text input keeps the focus.
        return EM_TRUE;
    }
    // The document also reports releases of presses that began outside the canvas, or that LetGo
    // has already ended. Those must not count as a tap on a field.
    if (mouseHolds_) {
        SetPointerHolder(mouseHolds_, false);
        FocusTextIfField(position_);
    }
    return EM_FALSE;
}

bool WebInput::OnKey(int type, const void* data) {
    const auto& event = *static_cast<const EmscriptenKeyboardEvent*>(data);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // While a field is typed into, the space bar types a space (through the hidden input)
    // instead of pressing the pointer.
    const bool typing = SelectedField() != nullptr;
    // The spaceHolds_ case covers a field that becomes selected while space is down: the key's
    // release must still get here, or the pointer would stay held. Repeats are swallowed without
    // touching the holder.
    if (IsKey(event, " ") && (!typing || spaceHolds_)) {
        if (!event.repeat) {
            SetPointerHolder(spaceHolds_, down);
        }
        // Not the page's: it would scroll.
        return EM_TRUE;
    }
    if (down && !event.repeat &&
        (IsKey(event, "Escape") || (!typing && (IsKey(event, "p") || IsKey(event, "P")))) &&
        onPauseKey) {
        onPauseKey();
    }
    // Returning false leaves the key to the browser, which is how typed characters get to the
    // hidden input.
    return EM_FALSE;
}

// Called straight from the touch-end and mouse-up handlers, not from Deliver, because the focus
// has to be asked for inside the user's gesture. It looks up the field by position and does not
// depend on the selection. Without a main canvas, or with something else under the point, it does
// nothing.
void WebInput::FocusTextIfField(glm::vec2 canvasPoint) {
    const Canvas* canvas = Canvas::main();
    if (canvas == nullptr) {
        return;
    }
    const auto* field = dynamic_cast<const InputField*>(
        EventSystem::Current().Hit(canvas->ScreenToCanvas(canvasPoint)));
    if (field != nullptr) {
        // Remembering what was sent lets FollowSelectedField stay quiet until the field, its text
        // or its caret differs.
        mirrored_ = field;
        mirroredText_ = field->text();
        mirroredCaret_ = field->caretPosition();
        brimtol_text_focus(mirroredText_.c_str(), mirroredCaret_);
    }
}

void WebInput::FollowSelectedField() {
    const InputField* field = SelectedField();
    if (field == nullptr) {
        // The hidden input may hold the focus with no field mirrored, so its own state is asked
        // too before it is blurred.
        if (mirrored_ != nullptr || brimtol_text_focused() != 0) {
            brimtol_text_blur();
        }
        // This pointer is only compared with other fields, never followed, so the field's data is
        // read through the current selection instead.
        mirrored_ = nullptr;
        return;
    }
    // A field selected without a tap (a keyboard, a script) still takes a desktop's keys; a
    // phone opens its keyboard only at the next tap on it.
    if (field != mirrored_ || field->text() != mirroredText_ ||
        field->caretPosition() != mirroredCaret_) {
        mirrored_ = field;
        mirroredText_ = field->text();
        mirroredCaret_ = field->caretPosition();
        brimtol_text_focus(mirroredText_.c_str(), mirroredCaret_);
    }
}

void WebInput::Deliver(double dt) {
    FollowSelectedField();
    next_.Deliver(dt);
}

}  // namespace engine
