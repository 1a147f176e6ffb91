// The leaderboard service's request handling, fed any bytes as they would arrive on a
// connection: the front's parser, then the routes over a real store in a scratch folder. The
// input's "{private}" and "{public}" stand for the board's codes, which it cannot guess. A
// request parses the same with nothing after it and is no request while cut short; an upload it
// accepts obeys the name rules and is on the board; anything else leaves the store byte-identical;
// no answer carries the write code, and no refusal quotes the request.
#include <stdlib.h>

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
#include "server/http_request_parser.h"
#include "server/leaderboard_server.h"
#include "server/name_rules.h"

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
        server = std::make_unique<server::LeaderboardServer>(server::LeaderboardServer::Options{
            .db = Db(), .uploadBurst = 1e12, .uploadRate = 1e12, .log = false});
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
    int uploads = 0;
};

Service& TheService() {
    static Service service;
    return service;
}

std::string WithCodes(std::string text, const server::LeaderboardServer::Board& board) {
    for (const auto& [placeholder, code] :
         {std::pair<std::string_view, const std::string&>{"{private}", board.privateCode},
          std::pair<std::string_view, const std::string&>{"{public}", board.publicCode}}) {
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

void CheckUpload(Service& service, std::string_view nameSegment) {
    const std::optional<std::string> name = server::NameRules::DecodeSegment(nameSegment);
    Require(name.has_value() && !server::NameRules::NameProblem(*name),
            "an accepted name obeys the rules");
    Require(!name->empty() && name->size() <= server::NameRules::kMaxNameBytes &&
                name->find_first_of(std::string_view("|\n\r\0", 4)) == std::string::npos,
            "an accepted name fits on a board line");
    const server::HttpResponse board =
        service.server->Route({"GET", "/lb/" + service.board.publicCode + "/pipe", "127.0.0.1"});
    Require(
        board.status == 200 && ("\n" + board.body).find("\n" + *name + "|") != std::string::npos,
        "an accepted upload is on the board");
    if (++service.uploads >= kUploadsPerBoard) {
        service.Reset();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Service& service = TheService();
    const std::string bytes =
        WithCodes(std::string(reinterpret_cast<const char*>(data), size), service.board);
    const HttpRequestParser::Result parsed = HttpRequestParser::Parse(bytes, {});
    CheckParse(bytes, parsed);
    if (parsed.outcome != HttpRequestParser::Outcome::Complete) {
        return 0;
    }
    const std::string before = service.Bytes();
    const server::HttpResponse response =
        service.server->Route({parsed.method, parsed.target, "127.0.0.1"});
    Require(response.body.find(service.board.privateCode) == std::string::npos,
            "no answer carries the write code");
    if (response.status != 200) {
        Require(response.body.find(kMarker) == std::string::npos, "no refusal quotes the request");
    }
    const std::vector<std::string_view> path = Segments(parsed.target);
    const bool upload =
        path.size() == 6 && path[0].empty() && path[1] == "lb" && path[3] == "add-pipe";
    if (upload && response.status == 200) {
        CheckUpload(service, path[4]);
    } else {
        Require(service.Bytes() == before, "what stores nothing leaves the store byte-identical");
    }
    return 0;
}
