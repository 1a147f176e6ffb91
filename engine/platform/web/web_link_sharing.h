#pragma once

namespace engine {

// Lends LinkSharing the page's ways for as long as it lives: the browser's share sheet
// (navigator.share) where it has one, else the clipboard.
class WebLinkSharing {
  public:
    WebLinkSharing();
    ~WebLinkSharing();
    WebLinkSharing(const WebLinkSharing&) = delete;
    WebLinkSharing& operator=(const WebLinkSharing&) = delete;
};

}  // namespace engine
