#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/http_message.h"

namespace server {

// The files under a web root, served to GET requests: the game's page, served by the service
// that keeps its board, so the two share one origin. Only regular files inside the root are
// served: a path with "." or ".." segments, a backslash or a NUL, or one that is not
// origin-relative, is refused (400), and a path that leads outside the root (through a symbolic
// link) is not found. A folder's file is its index.html. Answers carry their content type, are
// gzip-compressed when the client accepts it (and the type gains from it), and carry an ETag
// with "Cache-Control: no-cache", so browsers and the page's service worker keep a copy and ask
// whether it changed (a 304 when it did not). Files are read once and kept in memory, with their
// gzip once a client asked for it, until they change on disk. Safe to use from several threads.
class StaticFiles {
  public:
    // Files larger than this are not served (500); the page's largest is well under a megabyte.
    static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

    // Throws std::runtime_error naming `root` when it is not a folder.
    explicit StaticFiles(const std::filesystem::path& root);
    ~StaticFiles();
    StaticFiles(const StaticFiles&) = delete;
    StaticFiles& operator=(const StaticFiles&) = delete;

    // The answer for a GET of `request.target`, or nothing when the root has no such file.
    std::optional<HttpResponse> Answer(const HttpRequest& request) const;

  private:
    struct Kept;

    // The file's bytes as kept, read anew when it changed; nullptr when it cannot be read.
    std::shared_ptr<const Kept> Load(const std::filesystem::path& file) const;

    std::filesystem::path root_;
    mutable std::mutex mutex_;
    mutable std::map<std::filesystem::path, std::shared_ptr<const Kept>> kept_;
};

}  // namespace server
