/*
 * Tries the platform's share sheet, then its clipboard, with the backend and last link held in one
 * process-wide object.
 */
#include "engine/platform/link_sharing.h"

#include <utility>

namespace engine {

namespace {

struct Sharing {
    LinkSharing::Backend backend;
    std::string lastLink;
};

Sharing& Shared() {
    static Sharing sharing;
    return sharing;
}

}  // namespace

LinkSharing::Outcome LinkSharing::Pass(const std::string& link) {
    Sharing& sharing = Shared();
    // Stored before either way is tried, so LastLink() returns it whatever the outcome, even with
    // an empty Backend.
    sharing.lastLink = link;
    if (sharing.backend.shareSheet && sharing.backend.shareSheet(link)) {
        return Outcome::Shared;
    }
    if (sharing.backend.clipboard) {
        sharing.backend.clipboard(link);
    }
    return Outcome::Copied;
}

const std::string& LinkSharing::LastLink() {
    return Shared().lastLink;
}

void LinkSharing::SetBackend(Backend backend) {
    Shared().backend = std::move(backend);
}

}  // namespace engine
