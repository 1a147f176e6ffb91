// The leaderboard service's request handling, fed any bytes as they would arrive on a
// connection: the front's parser, then the routes over a real store in a scratch folder, with a
// classic board and a verified one. The input's "{private}" and "{public}" stand for the classic
// board's codes, "{vprivate}" and "{vpublic}" for the verified one's and "{key}" for a player key
// of it, which it cannot guess. A request parses the same with nothing after it and is no
// request while cut short; an upload or a name it accepts obeys the name rules and is on its
// board; a key it gives has a key's shape; anything else leaves the store byte-identical; no
// answer carries a write code or the key, and no refusal quotes the request. An answer in gzip
// inflates to the one a client without headers gets, and a 304 has no body. No verifier runs
// here, so replays are read and checked but never played.
#include <stdlib.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "server/board_codes.h"
#include "server/board_store.h"
#include "server/http_request_parser.h"
#include "server/leaderboard_server.h"
#include "server/name_rules.h"
#include "server/player_keys.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Require;
using server::HttpRequestParser;

constexpr std::string_view kMarker = "Zq7Marker";
// Accepted uploads before the board starts afresh, so its downloads stay small.
constexpr int kUploadsPerBoard = 2000;

// The service over a board of its own in a scratch folder (in memory where the machine has one,
// since every accepted upload is synced to disk).
class Service {
  public:
    Service() {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "leaderboard-fuzz-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
        dir = pattern;
        Reset();
    }
    ~Service() {
        server.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    void Reset() {
        server.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::error_code ignored;
            fs::remove(Db().string() + suffix, ignored);
        }
        // The boards are in the store before the service reads it. The verified one is made on
        // a table of its own: its replays never reach a verifier.
        {
            const std::unique_ptr<server::BoardStore> store = server::BoardStore::Open(Db(), "");
            store->AddBoard(server::BoardCodes::NewPrivateCode(),
                            server::BoardCodes::NewPublicCode());
            verified = store->AddBoard(server::BoardCodes::NewPrivateCode(),
                                       server::BoardCodes::NewPublicCode(), "0123456789abcdef");
            key = server::PlayerKeys::NewKey();
            store->AddPlayer(verified.id, verified.privateCode, server::PlayerKeys::Hash(key), 0);
        }
        server = std::make_unique<server::LeaderboardServer>(
            server::LeaderboardServer::Options{.db = Db(),
                                               .uploadBurst = 1e12,
                                               .uploadRate = 1e12,
                                               .downloadBurst = 1e12,
                                               .downloadRate = 1e12,
                                               .networkDownloadBurst = 1e12,
                                               .networkDownloadRate = 1e12,
                                               .log = false});
        board = server->EnsureBoard();
        uploads = 0;
    }

    // The database and its log as they lie on disk.
    std::string Bytes() const {
        std::string bytes;
        for (const char* suffix : {"", "-wal"}) {
            std::ifstream file(Db().string() + suffix, std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(file), {});
            bytes += '\0';
        }
        return bytes;
    }

    fs::path Db() const { return dir / "board.sqlite3"; }

    fs::path dir;
    std::unique_ptr<server::LeaderboardServer> server;
    server::LeaderboardServer::Board board;
    server::StoredBoard verified;
    std::string key;
    int uploads = 0;
};

Service& TheService() {
    static Service service;
    return service;
}

std::string WithCodes(std::string text, const Service& service) {
    using Placeholder = std::pair<std::string_view, const std::string&>;
    for (const auto& [placeholder, code] : {Placeholder{"{private}", service.board.privateCode},
                                            Placeholder{"{public}", service.board.publicCode},
                                            Placeholder{"{vprivate}", service.verified.privateCode},
                                            Placeholder{"{vpublic}", service.verified.publicCode},
                                            Placeholder{"{key}", service.key}}) {
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + code.size())) {
            text.replace(at, placeholder.size(), code);
        }
    }
    return text;
}

// The target's path split at "/", the query left off, as a client of the routes reads them.
std::vector<std::string_view> Segments(std::string_view target) {
    std::vector<std::string_view> segments;
    std::string_view path = target.substr(0, target.find('?'));
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/')) {
        segments.push_back(path.substr(0, slash));
        path.remove_prefix(slash + 1);
    }
    segments.push_back(path);
    return segments;
}

bool IsKnownRefusal(int status) {
    for (const int known : {400, 413, 414, 417, 431, 501, 505}) {
        if (status == known) {
            return true;
        }
    }
    return false;
}

void CheckParse(std::string_view bytes, const HttpRequestParser::Result& result) {
    const HttpRequestParser::Limits limits;
    if (result.outcome == HttpRequestParser::Outcome::Refused) {
        Require(IsKnownRefusal(result.status), "a refusal has a status of the parser's own");
        Require(result.problem.find(kMarker) == std::string::npos,
                "a refusal does not quote the request");
        return;
    }
    if (result.outcome != HttpRequestParser::Outcome::Complete) {
        return;
    }
    Require(result.length > 0 && result.length <= bytes.size(), "a request lies in its bytes");
    const auto alone = HttpRequestParser::Parse(bytes.substr(0, result.length), limits);
    Require(alone.outcome == HttpRequestParser::Outcome::Complete &&
                alone.length == result.length && alone.method == result.method &&
                alone.target == result.target && alone.keepAlive == result.keepAlive,
            "a request parses the same with nothing after it");
    const auto cut = HttpRequestParser::Parse(bytes.substr(0, result.length - 1), limits);
    Require(cut.outcome == HttpRequestParser::Outcome::NeedMore,
            "a request cut short is not yet a request");
}

void CheckListed(Service& service, const std::optional<std::string>& name,
                 const std::string& publicCode) {
    Require(name.has_value() && !server::NameRules::NameProblem(*name),
            "an accepted name obeys the rules");
    Require(!name->empty() && name->size() <= server::NameRules::kMaxNameBytes &&
                name->find_first_of(std::string_view("|\n\r\0", 4)) == std::string::npos,
            "an accepted name fits on a board line");
    const server::HttpResponse board =
        service.server->Route({"GET", "/lb/" + publicCode + "/pipe", "127.0.0.1"});
    Require(
        board.status == 200 && ("\n" + board.body).find("\n" + *name + "|") != std::string::npos,
        "an accepted upload is on the board");
    if (++service.uploads >= kUploadsPerBoard) {
        service.Reset();
    }
}

// The bytes a gzip stream holds; nothing when it is none, or not whole.
std::optional<std::string> Gunzip(const std::string& bytes) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {
        return std::nullopt;
    }
    std::string out(8 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END && stream.avail_in == 0 ? std::optional<std::string>(out)
                                                          : std::nullopt;
}

std::string_view HeaderOf(const server::HttpResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

// An answer in another representation than the plain one (gzip, or none: a 304) is the plain
// one a client without headers gets, as it would stand.
void CheckRepresentation(Service& service, const HttpRequestParser::Result& request,
                         const server::HttpResponse& response) {
    const bool gzip = HeaderOf(response, "Content-Encoding") == "gzip";
    if (!gzip && response.status != 304) {
        return;
    }
    const server::HttpResponse plain =
        service.server->Route({request.method, request.target, "127.0.0.1"});
    Require(plain.status == 200, "a compressed or unchanged answer stands for a 200");
    if (response.status == 304) {
        Require(response.body.empty(), "a 304 has no body");
        return;
    }
    Require(Gunzip(response.body) == plain.body, "a gzip answer inflates to the plain one");
}

// A verified board's POST routes answered 200: what each must have done.
void CheckVerified(Service& service, std::string_view route, const server::HttpResponse& response) {
    Require(route != "replay", "no replay raises an entry without a verifier");
    if (route == "player-key") {
        constexpr std::string_view kHead = "{\"key\":\"";
        const std::string_view body = response.body;
        Require(body.size() == kHead.size() + server::PlayerKeys::kKeyLength + 2 &&
                    body.starts_with(kHead) && body.ends_with("\"}") &&
                    server::PlayerKeys::IsKeyShape(
                        body.substr(kHead.size(), server::PlayerKeys::kKeyLength)),
                "a new key has a key's shape");
        return;
    }
    // Only the harness's key is known to the board, so it is the one that took a name.
    const server::KeyResult named =
        server::BoardStore::Open(service.Db(), "")
            ->FindPlayer(service.verified.id, service.verified.privateCode,
                         server::PlayerKeys::Hash(service.key));
    Require(named.outcome == server::KeyOutcome::Done && !named.entry.name.empty(),
            "an accepted name is the key's");
    CheckListed(service, named.entry.name, service.verified.publicCode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Service& service = TheService();
    const std::string bytes =
        WithCodes(std::string(reinterpret_cast<const char*>(data), size), service);
    const HttpRequestParser::Result parsed = HttpRequestParser::Parse(bytes, {});
    CheckParse(bytes, parsed);
    if (parsed.outcome != HttpRequestParser::Outcome::Complete) {
        return 0;
    }
    const std::string before = service.Bytes();
    const server::HttpResponse response = service.server->Route(
        {parsed.method, parsed.target, "127.0.0.1", parsed.headers, parsed.body});
    for (const std::string* secret :
         {&service.board.privateCode, &service.verified.privateCode, &service.key}) {
        Require(response.body.find(*secret) == std::string::npos,
                "no answer carries a write code or a key");
    }
    if (response.status != 200) {
        Require(response.body.find(kMarker) == std::string::npos, "no refusal quotes the request");
    }
    const std::vector<std::string_view> path = Segments(parsed.target);
    const bool upload =
        path.size() == 6 && path[0].empty() && path[1] == "lb" && path[3] == "add-pipe";
    const bool verifiedPost = path.size() == 4 && path[0].empty() && path[1] == "lb" &&
                              parsed.method == "POST" && path[2] == service.verified.privateCode;
    CheckRepresentation(service, parsed, response);
    if (upload && response.status == 200) {
        CheckListed(service, server::NameRules::DecodeSegment(path[4]), service.board.publicCode);
    } else if (verifiedPost && response.status == 200) {
        CheckVerified(service, path[3], response);
    } else {
        Require(service.Bytes() == before, "what stores nothing leaves the store byte-identical");
    }
    return 0;
}
