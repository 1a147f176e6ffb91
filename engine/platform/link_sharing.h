#pragma once

#include <functional>
#include <string>

namespace engine {

// Passes a link on for the player: to the system's share sheet where the platform has one (a
// phone's browser), else onto the system's clipboard (the window's, the page's). A platform lends
// its ways to them while it lives; without any (headless) the link is only kept, for tests to
// read. Main thread only.
class LinkSharing {
  public:
    enum class Outcome { Shared, Copied };

    struct Backend {
        // Offers the link to the system's share sheet; false when there is none.
        std::function<bool(const std::string& link)> shareSheet;
        // Puts the text on the system's clipboard.
        std::function<void(const std::string& text)> clipboard;
    };

    // Shared: a share sheet took the link. Copied: it went to the clipboard, which the player is
    // best told of.
    static Outcome Pass(const std::string& link);
    // The link last passed on in this program; empty before the first.
    static const std::string& LastLink();

    // Replaces the platform's ways; an empty Backend{} leaves only the keeping of the link.
    static void SetBackend(Backend backend);
};

}  // namespace engine
