/*
 * Runs HTTP GETs through the browser in two stages, so that replies reach their requests only
 * inside Poll. Get starts a fetch and keeps a Transfer for it; the fetch's callback copies the
 * outcome into that Transfer; the next Poll moves it into the Request the caller holds and drops
 * the Transfer. Until then an ended transfer waits with its body in memory.
 */
#include "engine/platform/web/fetch_http_client.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace engine {

struct FetchHttpClient::Transfer {
    std::shared_ptr<Request> request;
    emscripten_fetch_t* fetch = nullptr;
    std::size_t maxBodyBytes = kMaxBodyBytes;
    // Set by the fetch's callback; the request completes at the next Poll.
    bool ended = false;
    // Also set when a reply came but its body is over the cap; Poll then passes on only the error
    // text.
    bool networkFailed = false;
    long status = 0;
    std::string body;
    std::string error;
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
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::make_shared<Request>();
    // A caller can lower the cap but not raise it above kMaxBodyBytes.
    transfer->maxBodyBytes = std::min(maxBodyBytes, kMaxBodyBytes);
    emscripten_fetch_attr_t attributes;
    emscripten_fetch_attr_init(&attributes);
    std::strcpy(attributes.requestMethod, "GET");
    attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attributes.timeoutMSecs = static_cast<unsigned>(options_.totalLimit.count());
    // This raw pointer stays valid while transfers_ grows, because the vector moves the unique_ptr
    // and not the Transfer itself.
    attributes.userData = transfer.get();
    attributes.onsuccess = OnEnded;
    // A reply with an HTTP error status arrives through onerror, so one handler serves both and
    // looks at the status.
    attributes.onerror = OnEnded;
    transfer->fetch = emscripten_fetch(&attributes, url.c_str());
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
        // A body of exactly the cap is kept. A 404 keeps its body too and gets an error text, but
        // does not count as a network failure.
        transfer->body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
        if (fetch->status >= 400) {
            transfer->error = "HTTP status " + std::to_string(fetch->status);
        }
    }
    emscripten_fetch_close(fetch);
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
        request.httpStatus = transfer->status;
        request.body = std::move(transfer->body);
        request.error = std::move(transfer->error);
        Complete(request);
    }
    // Erasing inside the loop would invalidate its iterators. The caller's Request outlives the
    // Transfer through its own shared_ptr.
    std::erase_if(transfers_,
                  [](const std::unique_ptr<Transfer>& transfer) { return transfer->ended; });
}

}  // namespace engine
