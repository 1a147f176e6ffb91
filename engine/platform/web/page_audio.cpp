/*
 * Passes audio setup and page visibility on to JavaScript functions, with the flag sent as 0 or 1.
 */
#include "engine/platform/web/page_audio.h"

extern "C" {
// brimtol_web_library.js
void brimtol_audio_install();
void brimtol_audio_set_hidden(int hidden);
}

namespace engine {

void PageAudio::Install() {
    brimtol_audio_install();
}

void PageAudio::SetPageHidden(bool hidden) {
    brimtol_audio_set_hidden(hidden ? 1 : 0);
}

}  // namespace engine
