/*
 * Registers the page's share sheet and clipboard functions as LinkSharing's backend on
 * construction, and puts an empty backend in their place on destruction.
 */
#include "engine/platform/web/web_link_sharing.h"

#include <string>

#include "engine/platform/link_sharing.h"

extern "C" {
// brimtol_web_library.js
int brimtol_share_sheet(const char* url);
void brimtol_clipboard_write(const char* text);
}

namespace engine {

WebLinkSharing::WebLinkSharing() {
    LinkSharing::SetBackend(
        {.shareSheet =
             [](const std::string& link) { return brimtol_share_sheet(link.c_str()) != 0; },
         .clipboard = [](const std::string& text) { brimtol_clipboard_write(text.c_str()); }});
}

WebLinkSharing::~WebLinkSharing() {
    LinkSharing::SetBackend({});
}

}  // namespace engine
