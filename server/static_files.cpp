/*
 * Serves files from below one canonical root folder. Answer has Segments decode and split the
 * request's path, joins the parts to the root, resolves symbolic links and checks that the result
 * still lies inside; Load then supplies the file's body, which builds the response. Loaded bodies
 * stay in a map under a mutex, keyed by resolved path and used again while the file's modification
 * time and size are unchanged. An empty optional means there is no such file to serve, while a bad
 * path or an unreadable or oversized file gets an error response.
 */
#include "server/static_files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "server/cached_body.h"

namespace server {

namespace fs = std::filesystem;

// One file's body, with the time and size the file had just before it was read; Load compares
// these to tell whether the body is still current.
struct StaticFiles::Kept {
    Kept(fs::file_time_type modified, std::uintmax_t size, std::string bytes, int gzipLevel)
        : modified(modified), size(size), body(std::move(bytes), gzipLevel) {}

    fs::file_time_type modified;
    std::uintmax_t size = 0;
    CachedBody body;
};

namespace {

struct Type {
    std::string_view extension;
    const char* contentType;
    bool compressible;
};

constexpr Type kTypes[] = {
    {".html", "text/html; charset=utf-8", true},
    {".js", "text/javascript; charset=utf-8", true},
    {".mjs", "text/javascript; charset=utf-8", true},
    {".wasm", "application/wasm", true},
    {".json", "application/json", true},
    {".webmanifest", "application/manifest+json", true},
    {".css", "text/css; charset=utf-8", true},
    {".svg", "image/svg+xml", true},
    {".txt", "text/plain; charset=utf-8", true},
    {".png", "image/png", false},
    {".ico", "image/x-icon", true},
};

// The extension is compared as written, so ".PNG" does not match ".png" and gets the fallback
// type.
const Type& TypeOf(const fs::path& file) {
    static constexpr Type kBytes{"", "application/octet-stream", false};
    const std::string extension = file.extension().string();
    for (const Type& type : kTypes) {
        if (extension == type.extension) {
            return type;
        }
    }
    return kBytes;
}

// Gives -1 for a character that is not a hexadecimal digit; 'F' is lowered to 'f' and gives 15.
// The cast to unsigned char is needed because tolower is undefined for other negative values than
// EOF.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The request target's path, percent-decoded, split into its segments; nothing when it is not
// a plain origin-relative path to something inside the root.
std::optional<std::vector<std::string>> Segments(std::string_view target) {
    // Without a query or fragment the search gives npos, and substr then takes the whole target.
    const std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded += path[i];
            continue;
        }
        // Both digits must be there: in "/a%4" the '%' is at 2 and the size is 4, so high is -1
        // and the path is refused. "%41" gives 4 * 16 + 1 = 65, an 'A'.
        const int high = i + 2 < path.size() ? HexValue(path[i + 1]) : -1;
        const int low = i + 2 < path.size() ? HexValue(path[i + 2]) : -1;
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    std::vector<std::string> segments;
    // Splitting comes after decoding, so "%2e%2e" is seen as ".." and "%2F" separates segments.
    // Starting at 1 skips the leading slash, and empty segments are dropped: "/a//b/" gives "a"
    // and "b".
    std::size_t begin = 1;
    while (begin <= decoded.size()) {
        const std::size_t end = std::min(decoded.find('/', begin), decoded.size());
        std::string segment = decoded.substr(begin, end - begin);
        if (segment == "." || segment == ".." ||
            segment.find_first_of(std::string_view("\\\0", 2)) != std::string::npos) {
            return std::nullopt;
        }
        if (!segment.empty()) {
            segments.push_back(std::move(segment));
        }
        begin = end + 1;
    }
    return segments;
}

// True when `path` is `root` or lies below it (both canonical).
bool Inside(const fs::path& path, const fs::path& root) {
    // Whole path elements are compared, so /srv/site2 is not inside /srv/site, though its text
    // begins the same.
    const auto [rootEnd, pathAt] =
        std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

HttpResponse Refused(int status, std::string body) {
    return {status,
            {{"Cache-Control", "no-store"}, {"Content-Type", "text/plain; charset=utf-8"}},
            std::move(body)};
}

}  // namespace

StaticFiles::StaticFiles(const fs::path& root) {
    std::error_code error;
    // Inside compares element by element, so the root has to be in the same canonical form as the
    // files checked against it.
    root_ = fs::canonical(root, error);
    if (error || !fs::is_directory(root_)) {
        throw std::runtime_error("web root " + root.string() + ": not a folder");
    }
}

StaticFiles::~StaticFiles() = default;

std::shared_ptr<const StaticFiles::Kept> StaticFiles::Load(const fs::path& file) const {
    std::error_code error;
    // Time and size are taken before the bytes. Taken afterwards, they could mark old bytes as
    // current when the file changes during the read.
    const fs::file_time_type modified = fs::last_write_time(file, error);
    const std::uintmax_t size = error ? 0 : fs::file_size(file, error);
    if (error) {
        return nullptr;
    }
    {
        std::lock_guard lock(mutex_);
        const auto found = kept_.find(file);
        if (found != kept_.end() && found->second->modified == modified &&
            found->second->size == size) {
            return found->second;
        }
    }
    // Reading and compressing happen outside the lock, so requests for other files need not wait.
    // Two requests may load the same file at once; the later to finish stays in the map, and the
    // shared pointer keeps the other body alive for its user.
    std::ifstream in(file, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (!in.good() && !in.eof()) {
        return nullptr;
    }
    // A file is compressed once and served for as long as it stays: the smallest gzip pays.
    const auto kept = std::make_shared<const Kept>(modified, size, std::move(bytes),
                                                   TypeOf(file).compressible ? 9 : 0);
    std::lock_guard lock(mutex_);
    kept_[file] = kept;
    return kept;
}

std::optional<HttpResponse> StaticFiles::Answer(const HttpRequest& request) const {
    const std::optional<std::vector<std::string>> segments = Segments(request.target);
    if (!segments) {
        return Refused(400, "not a path of this site\n");
    }
    fs::path file = root_;
    // Segments returns no empty segment, so front() has a character to look at.
    for (const std::string& segment : *segments) {
        // Hidden files (an editor's, a version control's) are no part of a site.
        if (segment.front() == '.') {
            return std::nullopt;
        }
        file /= segment;
    }
    std::error_code error;
    fs::path real = fs::canonical(file, error);
    if (!error && fs::is_directory(real)) {
        // A folder is answered with its index.html, resolved anew because that file may itself be
        // a link.
        real = fs::canonical(real / "index.html", error);
    }
    // The check comes after links are resolved, so a link below the root that leads outside is
    // answered like a missing file.
    if (error || !Inside(real, root_) || !fs::is_regular_file(real, error)) {
        return std::nullopt;
    }
    if (fs::file_size(real, error) > kMaxFileBytes || error) {
        return Refused(500, "file too large to serve\n");
    }
    const std::shared_ptr<const Kept> kept = Load(real);
    if (kept == nullptr) {
        return Refused(500, "the file could not be read\n");
    }
    // With no-cache a browser may keep the file but has to ask again before using it, so a changed
    // file is noticed.
    return kept->body.Answer(request, {{"Cache-Control", "no-cache"},
                                       {"Content-Type", TypeOf(real).contentType},
                                       {"X-Content-Type-Options", "nosniff"}});
}

}  // namespace server
