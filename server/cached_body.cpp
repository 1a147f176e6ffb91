/*
 * Answers GETs from a body held in memory with the plain bytes, their gzip or a 304 without a
 * body. The hash behind the tags is computed on construction, while compression waits for the
 * first answer that can use it. Answer settles the representation before it looks at
 * If-None-Match, because the tag to compare depends on that choice. An empty gzipped_ stands for
 * "send the plain bytes", whether compression failed or saved nothing.
 */
#include "server/cached_body.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace server {

namespace {

std::string Gzip(const std::string& bytes, int level) {
    z_stream stream{};
    // 15 window bits plus 16: a gzip wrapper, as Content-Encoding: gzip asks.
    if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    // deflateBound gives the worst-case size for this stream's settings, so it needs the
    // initialised stream, and one deflate call with Z_FINISH can then write everything.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

// 64-bit FNV-1a of the bytes: the same bytes always get the same tag, in every instance and
// after every restart, so a copy a client holds is known current wherever it asks.
std::string Hash(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    // Taken as unsigned, a byte of 0x80 or more is not sign-extended into the hash's upper bits.
    for (const unsigned char c : bytes) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The next item of a comma-separated header value, which is left with the rest.
std::string_view NextItem(std::string_view& list) {
    const std::size_t comma = list.find(',');
    // Without a comma the count is npos and the item is the whole rest; the list is then left
    // empty, which ends the callers' loops.
    const std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    return Trimmed(item);
}

}  // namespace

// hash_ reads bytes_, not the moved-from parameter, so bytes_ must stay declared before hash_.
CachedBody::CachedBody(std::string bytes, int gzipLevel)
    : bytes_(std::move(bytes)), gzipLevel_(gzipLevel), hash_(Hash(bytes_)) {}

const std::string& CachedBody::Gzipped() const {
    // Concurrent first callers wait here for the one compression; afterwards gzipped_ no longer
    // changes and is read without a lock.
    std::call_once(gzipOnce_, [this] {
        gzipped_ = Gzip(bytes_, gzipLevel_);
        if (gzipped_.size() >= bytes_.size()) {
            gzipped_.clear();
        }
    });
    return gzipped_;
}

HttpResponse CachedBody::Answer(const HttpRequest& request, Headers headers) const {
    // The checks run in this order so that a client that does not take gzip never triggers the
    // compression.
    const bool gzip =
        gzipLevel_ > 0 && AcceptsGzip(request.Header("accept-encoding")) && !Gzipped().empty();
    // A compressed copy is another representation, with a tag of its own.
    const std::string etag = "\"" + hash_ + (gzip ? "-gzip\"" : "\"");
    HttpResponse response{200, std::move(headers), {}};
    response.headers.emplace_back("ETag", etag);
    // Sent with plain answers and 304s too, so that a shared cache does not hand one client's
    // encoding to another.
    if (gzipLevel_ > 0) {
        response.headers.emplace_back("Vary", "Accept-Encoding");
    }
    if (Matches(request.Header("if-none-match"), etag)) {
        response.status = 304;
        return response;
    }
    if (gzip) {
        response.headers.emplace_back("Content-Encoding", "gzip");
        response.body = Gzipped();
    } else {
        response.body = bytes_;
    }
    return response;
}

bool CachedBody::AcceptsGzip(std::string_view acceptEncoding) {
    while (!acceptEncoding.empty()) {
        std::string item(NextItem(acceptEncoding));
        std::erase_if(item, [](unsigned char c) { return std::isspace(c) != 0; });
        for (char& c : item) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const std::string coding = item.substr(0, item.find(';'));
        // Spaces are gone and letters are lower-case by now, so "gzip; Q=0.5" is found as ";q="
        // and read as 0.5, while "gzip;q=0" is not wanted.
        const std::size_t quality = item.find(";q=");
        const bool wanted =
            quality == std::string::npos || std::strtod(item.c_str() + quality + 3, nullptr) > 0.0;
        if ((coding == "gzip" || coding == "*") && wanted) {
            return true;
        }
    }
    return false;
}

bool CachedBody::Matches(std::string_view ifNoneMatch, std::string_view etag) {
    if (Trimmed(ifNoneMatch) == "*") {
        return true;
    }
    while (!ifNoneMatch.empty()) {
        std::string_view item = NextItem(ifNoneMatch);
        // If-None-Match compares weakly, so a tag that came back marked as weak still matches.
        if (item.starts_with("W/")) {
            item.remove_prefix(2);
        }
        if (item == etag) {
            return true;
        }
    }
    return false;
}

}  // namespace server
