#pragma once

#include <optional>
#include <string_view>

namespace engine {

enum class HoldMode { Hold, Toggle };

// The primary pointer as a hold control for one reader in play (kept in the current context).
// In Hold mode it reads as the pointer itself. In Toggle mode a press flips it between held and
// released and a release does nothing, for players who cannot keep a finger down. Everything else
// (the UI) keeps reading Input, so a tap on a button stays an ordinary tap.
class HoldControl {
  public:
    // One frame's reading: pressed this frame, held, released this frame.
    struct View {
        bool down = false;
        bool held = false;
        bool up = false;

        bool operator==(const View&) const = default;
    };

    // "hold" or "toggle"; anything else gives nullopt.
    static std::optional<HoldMode> ModeNamed(std::string_view name);
    static void SetMode(HoldMode mode);

    // This frame's view, like Input's: pressed this frame, held, released this frame.
    static bool GetDown();
    static bool GetHeld();
    static bool GetUp();

    // Toggle mode only: called by the frame function once per frame, after the UI pointer.
    // `pressCounts` is false when this frame's press belongs to someone else (a button).
    static void BeginFrame(bool pressCounts);
    // Toggle mode: back to released; the next frame reads a release when it read held.
    static void Release();

    // This frame's reading, whatever made it.
    static View Read();
    // A replay's reading for this frame in place of the pointer's, in either mode; set each
    // frame before the ball reads it, until StopPlaying gives the control back to the pointer.
    static void Play(View view);
    static void StopPlaying();
};

}  // namespace engine
