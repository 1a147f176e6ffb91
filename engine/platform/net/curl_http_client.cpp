#include "engine/platform/net/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

// One transfer in flight; the body grows here so that the request stays empty until it is done.
struct Transfer {
    std::shared_ptr<HttpClient::Request> request;
    std::size_t maxBodyBytes = HttpClient::kMaxBodyBytes;
    std::string body;
    bool bodyTooLarge = false;
    // A POST's own headers, which curl reads until the transfer ends.
    curl_slist* headers = nullptr;
};

// What a POST sends.
struct Upload {
    std::string body;
    std::string contentType;
};

// curl is set up once per process; when that fails, every client works as a stand-in.
bool CurlReady() {
    // The static keeps the first result, so a failed setup is not tried again.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

std::string Seconds(std::chrono::milliseconds limit) {
    char text[32];
    // %g drops trailing zeros: 5000 ms gives "5 s", 1500 ms gives "1.5 s".
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(limit.count()) / 1000.0);
    return text;
}

// The game's own service may run on this machine, so loopback never goes through a proxy; hosts
// the user excluded in the environment stay excluded.
std::string NoProxyList() {
    std::string hosts = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        // The first variable with a value wins and the other is not read; one set to nothing
        // counts as absent.
        if (value != nullptr && *value != '\0') {
            return hosts + "," + value;
        }
    }
    return hosts;
}

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    Transfer& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // A body of exactly the limit still fits. Returning fewer bytes than were offered makes curl
    // abort with a general write error, so the flag is what tells Finish the real cause.
    if (transfer.body.size() + bytes > transfer.maxBodyBytes) {
        transfer.bodyTooLarge = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// Texts from curl's code table only: curl's error buffer may name the host.
std::string FailureText(CURL* easy, CURLcode result, const HttpClient::Options& options) {
    if (result == CURLE_OPERATION_TIMEDOUT) {
        curl_off_t connected = 0;
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
        // A connect time of 0 means no connection was made. The total limit covers connecting too,
        // so the smaller limit is the one that ran out: 5 s with the defaults.
        if (connected == 0) {
            return "could not connect within " +
                   Seconds(std::min(options.connectLimit, options.totalLimit));
        }
        return "timed out after " + Seconds(options.totalLimit);
    }
    return curl_easy_strerror(result);
}

}  // namespace

struct CurlHttpClient::Transfers {
    Options options;
    CURLM* multi = nullptr;
    // Node-based, so the Transfer handed to curl's write callback never moves.
    std::unordered_map<CURL*, Transfer> inFlight;

    std::shared_ptr<Request> Start(const std::string& url, std::size_t maxBodyBytes,
                                   const Upload* upload);
    void Configure(CURL* easy, const std::string& url, Transfer& transfer) const;
    static bool ConfigureUpload(CURL* easy, const Upload& upload, Transfer& transfer);
    void Finish(CURL* easy, CURLcode result);
    void Release(CURL* easy, Transfer& transfer) const;
    void FailAll(const std::string& error);
};

std::shared_ptr<HttpClient::Request> CurlHttpClient::Transfers::Start(const std::string& url,
                                                                      std::size_t maxBodyBytes,
                                                                      const Upload* upload) {
    auto request = std::make_shared<Request>();
    CURL* easy = multi != nullptr ? curl_easy_init() : nullptr;
    if (easy == nullptr) {
        CompleteAsFailure(*request, "network unavailable");
        return request;
    }
    Transfer& transfer = inFlight[easy];
    transfer.request = request;
    transfer.maxBodyBytes = std::min(maxBodyBytes, kMaxBodyBytes);
    Configure(easy, url, transfer);
    const bool ready = upload == nullptr || ConfigureUpload(easy, *upload, transfer);
    if (!ready || curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_slist_free_all(transfer.headers);
        inFlight.erase(easy);
        curl_easy_cleanup(easy);
        CompleteAsFailure(*request, "network unavailable");
    }
    return request;
}

void CurlHttpClient::Transfers::Configure(CURL* easy, const std::string& url,
                                          Transfer& transfer) const {
    // The environment is read once, at the first configured request; later changes to it have no
    // effect.
    static const std::string noProxy = NoProxyList();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
    // curl would otherwise time out name lookups with SIGALRM, which is unsafe with threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connectLimit.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalLimit.count()));
    // This stops a reply whose declared length is too large before its body arrives; WriteBody
    // catches those that declare none. curl takes 0 as no limit, but WriteBody still refuses the
    // first byte then.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(transfer.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
}

// curl keeps its own copy of the body. An empty "Content-Type:" takes away curl's form type.
// Without "Expect:" curl would hold back a body of over 1 KiB until the server said to go on, a
// round trip the service never asks for.
bool CurlHttpClient::Transfers::ConfigureUpload(CURL* easy, const Upload& upload,
                                                Transfer& transfer) {
    assert(upload.contentType.find_first_of("\r\n") == std::string::npos);
    for (const std::string& header :
         {(upload.contentType.empty() ? "Content-Type:" : "Content-Type: " + upload.contentType),
          std::string("Expect:")}) {
        curl_slist* longer = curl_slist_append(transfer.headers, header.c_str());
        if (longer == nullptr) {
            return false;
        }
        transfer.headers = longer;
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(upload.body.size()));
    return curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, upload.body.data()) == CURLE_OK;
}

void CurlHttpClient::Transfers::Finish(CURL* easy, CURLcode result) {
    auto node = inFlight.extract(easy);
    Transfer& transfer = node.mapped();
    Request& request = *transfer.request;
    if (result == CURLE_OK) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &request.httpStatus);
        curl_off_t retryAfter = 0;
        if (curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK &&
            retryAfter > 0) {
            request.retryAfter = std::chrono::seconds(retryAfter);
        }
        request.body = std::move(transfer.body);
        if (request.httpStatus >= 400) {
            request.error = "HTTP status " + std::to_string(request.httpStatus);
        }
        Complete(request);
    } else if (transfer.bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        CompleteAsFailure(request, TooLargeError(transfer.maxBodyBytes));
    } else {
        CompleteAsFailure(request, FailureText(easy, result, options));
    }
    Release(easy, transfer);
}

void CurlHttpClient::Transfers::Release(CURL* easy, Transfer& transfer) const {
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(transfer.headers);
    transfer.headers = nullptr;
}

void CurlHttpClient::Transfers::FailAll(const std::string& error) {
    for (auto& [easy, transfer] : inFlight) {
        CompleteAsFailure(*transfer.request, error);
        Release(easy, transfer);
    }
    inFlight.clear();
}

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options) : transfers_(std::make_unique<Transfers>()) {
    transfers_->options = options;
    // A null multi marks a client without curl: Get then fails each request at once, so the map
    // stays empty and Poll returns early.
    transfers_->multi = CurlReady() ? curl_multi_init() : nullptr;
}

CurlHttpClient::~CurlHttpClient() {
    // Must run before the multi is cleaned up, because it detaches the easy handles from it.
    transfers_->FailAll("request cancelled");
    if (transfers_->multi != nullptr) {
        curl_multi_cleanup(transfers_->multi);
    }
}

std::shared_ptr<HttpClient::Request> CurlHttpClient::Get(std::string url,
                                                         std::size_t maxBodyBytes) {
    return transfers_->Start(url, maxBodyBytes, nullptr);
}

std::shared_ptr<HttpClient::Request> CurlHttpClient::Post(std::string url, std::string body,
                                                          std::string contentType,
                                                          std::size_t maxBodyBytes) {
    const Upload upload{std::move(body), std::move(contentType)};
    return transfers_->Start(url, maxBodyBytes, &upload);
}

void CurlHttpClient::Poll() {
    if (transfers_->inFlight.empty()) {
        return;
    }
    int running = 0;
    const CURLMcode code = curl_multi_perform(transfers_->multi, &running);
    if (code != CURLM_OK) {
        transfers_->FailAll(curl_multi_strerror(code));
        return;
    }
    int queued = 0;
    // Several transfers can end in one poll, so the queue is drained; the running count is not
    // needed for that.
    while (CURLMsg* message = curl_multi_info_read(transfers_->multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
            // The message does not survive removing its handle, so take what it says first.
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            transfers_->Finish(easy, result);
        }
    }
}

}  // namespace engine
