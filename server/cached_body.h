#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/http_message.h"

namespace server {

// A body kept in memory to answer many GETs with: its bytes, their gzip and an entity tag for
// each of the two. Clients that accept gzip get it (when it is smaller), everyone else the bytes
// as they are; a client whose copy is current (If-None-Match) gets a 304 without a body.
// Thread-safe; the gzip is made once, by the first answer that needs it.
class CachedBody {
  public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    // `gzipLevel`: zlib's 1 (quickest) to 9 (smallest), or 0 for a type that gains nothing from
    // gzip (PNG).
    CachedBody(std::string bytes, int gzipLevel);
    CachedBody(const CachedBody&) = delete;
    CachedBody& operator=(const CachedBody&) = delete;

    const std::string& Bytes() const { return bytes_; }

    // The answer to `request` (a GET of this body): `headers` (its type, its cache control)
    // followed by its ETag, Vary when it may be compressed, and Content-Encoding when it is.
    HttpResponse Answer(const HttpRequest& request, Headers headers) const;

    // Whether an Accept-Encoding value takes gzip: by name or as "*", with a quality above 0.
    static bool AcceptsGzip(std::string_view acceptEncoding);
    // Whether an If-None-Match value names `etag` (quoted, as sent) or is "*".
    static bool Matches(std::string_view ifNoneMatch, std::string_view etag);

  private:
    // The gzip of the bytes; empty when it would be no smaller.
    const std::string& Gzipped() const;

    std::string bytes_;
    int gzipLevel_;
    std::string hash_;
    mutable std::once_flag gzipOnce_;
    mutable std::string gzipped_;
};

}  // namespace server
