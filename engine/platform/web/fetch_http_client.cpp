/*
 * Runs GET and POST requests through emscripten_fetch and hands their outcome over in two steps.
 * Start gives each request a Transfer, which transfers_ owns and the fetch carries as its user
 * data. OnEnded, the fetch's callback, copies the outcome into that Transfer and closes the fetch;
 * Poll later moves it into the caller's Request, completes that and drops the Transfer. A finished
 * fetch therefore stays invisible to the caller until the next Poll.
 */
#include "engine/platform/web/fetch_http_client.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

namespace engine {

namespace {

// Lowercases only the line's side, so `name` must be given in lower case: "Retry-After: 5" matches
// "retry-after". The size test comes first because it makes line[name.size()] a valid index, and
// the colon there keeps a longer header name with the same start from matching.
bool StartsWithName(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line[name.size()] == ':' &&
           std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// The reply's Retry-After in seconds (the browser gives the headers as "name: value" lines);
// a date in its place, which the service never sends, counts as none.
std::optional<std::chrono::seconds> RetryAfter(emscripten_fetch_t* fetch) {
    // The length counts the text's terminating null, which the copy writes too.
    std::string headers(emscripten_fetch_get_response_headers_length(fetch), '\0');
    emscripten_fetch_get_response_headers(fetch, headers.data(), headers.size());
    // Cuts the text at its null; left in, it would count as a stray character after the number on
    // a last line without a line break.
    headers.resize(std::strlen(headers.c_str()));
    constexpr std::string_view kName = "retry-after";
    std::string_view rest = headers;
    while (!rest.empty()) {
        // Without a newline find gives npos, which becomes the length of the rest; the min below
        // then keeps remove_prefix from going past the end.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (!StartsWithName(line, kName)) {
            continue;
        }
        line.remove_prefix(kName.size() + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        long long seconds = 0;
        const auto [last, error] = std::from_chars(line.data(), line.data() + line.size(), seconds);
        const std::string_view after(last, line.data() + line.size() - last);
        // For "120\r" the parse stops at the "\r", which may trail, and the result is 120 s. A
        // date fails to parse, "1.5" leaves ".5" behind, and "0" or a number too large for long
        // long is refused too; the search then goes on with the next line.
        if (error == std::errc{} && seconds > 0 &&
            after.find_first_not_of(" \t\r") == std::string_view::npos) {
            return std::chrono::seconds(seconds);
        }
    }
    return std::nullopt;
}

}  // namespace

struct FetchHttpClient::Transfer {
    // Shared with the caller, so the Request outlives this Transfer, which Poll drops.
    std::shared_ptr<Request> request;
    emscripten_fetch_t* fetch = nullptr;
    std::size_t maxBodyBytes = kMaxBodyBytes;
    // Set by the fetch's callback; the request completes at the next Poll.
    bool ended = false;
    // Also set for a body over the cap, although a reply came: Poll then passes on the error
    // alone, without status or body. A status of 400 or more leaves it false.
    bool networkFailed = false;
    long status = 0;
    std::string body;
    std::string error;
    std::optional<std::chrono::seconds> retryAfter;
    // A POST's body and its headers ("name", "value", ..., null), kept until the transfer ends.
    std::string upload;
    std::string contentType;
    // Start points the second slot at contentType's characters, so contentType must not change
    // after that; the last null ends the list.
    const char* headers[3] = {"Content-Type", nullptr, nullptr};
};

FetchHttpClient::FetchHttpClient(Options options) : options_(options) {}

FetchHttpClient::~FetchHttpClient() {
    for (const auto& transfer : transfers_) {
        if (transfer->fetch != nullptr) {
            emscripten_fetch_close(transfer->fetch);
        }
    }
}

std::shared_ptr<HttpClient::Request> FetchHttpClient::Get(std::string url,
                                                          std::size_t maxBodyBytes) {
    return Start(std::make_unique<Transfer>(), "GET", url, maxBodyBytes);
}

std::shared_ptr<HttpClient::Request> FetchHttpClient::Post(std::string url, std::string body,
                                                           std::string contentType,
                                                           std::size_t maxBodyBytes) {
    auto transfer = std::make_unique<Transfer>();
    transfer->upload = std::move(body);
    transfer->contentType = std::move(contentType);
    return Start(std::move(transfer), "POST", url, maxBodyBytes);
}

std::shared_ptr<HttpClient::Request> FetchHttpClient::Start(std::unique_ptr<Transfer> transfer,
                                                            const char* method,
                                                            const std::string& url,
                                                            std::size_t maxBodyBytes) {
    transfer->request = std::make_shared<Request>();
    // A caller can lower the cap but not raise it above kMaxBodyBytes.
    transfer->maxBodyBytes = std::min(maxBodyBytes, kMaxBodyBytes);
    emscripten_fetch_attr_t attributes;
    emscripten_fetch_attr_init(&attributes);
    std::strcpy(attributes.requestMethod, method);
    attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attributes.timeoutMSecs = static_cast<unsigned>(options_.totalLimit.count());
    // This raw pointer stays good while transfers_ grows, since the vector moves only the
    // unique_ptr and the Transfer keeps its place on the heap.
    attributes.userData = transfer.get();
    attributes.onsuccess = OnEnded;
    attributes.onerror = OnEnded;
    if (std::strcmp(method, "POST") == 0) {
        if (!transfer->contentType.empty()) {
            transfer->headers[1] = transfer->contentType.c_str();
            attributes.requestHeaders = transfer->headers;
        }
        attributes.requestData = transfer->upload.data();
        attributes.requestDataSize = transfer->upload.size();
    }
    transfer->fetch = emscripten_fetch(&attributes, url.c_str());
    // Taken before the move below, which leaves `transfer` null.
    std::shared_ptr<Request> request = transfer->request;
    transfers_.push_back(std::move(transfer));
    return request;
}

// Called for every end, a reply of any status or none at all; what it holds is copied out, as
// the fetch is closed at once.
void FetchHttpClient::OnEnded(emscripten_fetch_t* fetch) {
    auto* transfer = static_cast<Transfer*>(fetch->userData);
    transfer->ended = true;
    transfer->status = fetch->status;
    if (fetch->status == 0) {
        transfer->networkFailed = true;
        transfer->error =
            "no reply (no network, the connection refused, or the time limit ran out)";
    } else if (fetch->numBytes > transfer->maxBodyBytes) {
        transfer->networkFailed = true;
        transfer->error =
            "reply body larger than " + std::to_string(transfer->maxBodyBytes) + " bytes";
    } else {
        transfer->body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
        transfer->retryAfter = RetryAfter(fetch);
        if (fetch->status >= 400) {
            transfer->error = "HTTP status " + std::to_string(fetch->status);
        }
    }
    emscripten_fetch_close(fetch);
    // Keeps the destructor from closing this fetch a second time if the client goes before the
    // next Poll.
    transfer->fetch = nullptr;
}

void FetchHttpClient::Poll() {
    for (const auto& transfer : transfers_) {
        if (!transfer->ended) {
            continue;
        }
        Request& request = *transfer->request;
        if (transfer->networkFailed) {
            CompleteAsFailure(request, std::move(transfer->error));
            continue;
        }
        // A 404 comes through here as well: the caller gets its status and body together with the
        // error "HTTP status 404".
        request.httpStatus = transfer->status;
        request.body = std::move(transfer->body);
        request.error = std::move(transfer->error);
        request.retryAfter = transfer->retryAfter;
        Complete(request);
    }
    std::erase_if(transfers_,
                  [](const std::unique_ptr<Transfer>& transfer) { return transfer->ended; });
}

}  // namespace engine
