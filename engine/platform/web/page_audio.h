#pragma once

namespace engine {

// The browser's audio context behind emscripten's OpenAL, which the OpenAL output streams the
// game's mix into. Browsers keep it suspended until the page is touched, so every gesture
// resumes it until it runs; while the page is hidden it is suspended, and it resumes when the
// page is shown again.
class PageAudio {
  public:
    // Once, after the audio output is open.
    static void Install();
    static void SetPageHidden(bool hidden);
};

}  // namespace engine
