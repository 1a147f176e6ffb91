/*
 * Forwards only changes of the wanted state to JavaScript, so repeating a value costs no browser
 * call.
 */
#include "engine/platform/web/screen_wake_lock.h"

extern "C" {
// brimtol_web_library.js
void brimtol_keep_screen_on(int on);
}

namespace engine {

void ScreenWakeLock::KeepScreenOn(bool on) {
    if (on != on_) {
        on_ = on;
        brimtol_keep_screen_on(on ? 1 : 0);
    }
}

}  // namespace engine
