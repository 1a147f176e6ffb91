/*
 * Checks what StaticFiles answers for a folder of files, then how LeaderboardServer serves such a
 * folder over HTTP. Before each test the fixture writes a small site into a scratch folder and
 * builds StaticFiles on it; most tests pass requests straight to Answer, with no socket between.
 * An empty answer stands for not found, while refusals and revalidations are responses with a
 * status. The last test talks to running services through their ports instead.
 */
#include "server/static_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "server/leaderboard_server.h"
#include "tests/server/leaderboard_test_support.h"

namespace server {
namespace {

namespace fs = std::filesystem;
using test::Gunzip;

// Makes the parent folders first, since ofstream makes none. The unnamed stream closes at the end
// of the statement, so the next one can read the bytes. An existing file is replaced, which the
// test of entity tags relies on.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Names are compared with their case, and the first match wins. A missing header gives the same
// empty string as an empty one.
std::string HeaderOf(const HttpResponse& response, const std::string& name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) {
            return value;
        }
    }
    return "";
}

// A small site, with a file beside it that must never be served and links in and out.
class StaticFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Write(root() / "index.html", "<!doctype html><title>page</title>");
        // 4096 equal bytes shrink to well under 100 when gzipped, which the compression test
        // measures.
        Write(root() / "brimtol.wasm", std::string(4096, 'w'));
        Write(root() / "brimtol.js", "var game = 1;\n");
        Write(root() / "manifest.webmanifest", "{}");
        Write(root() / "icon.png", std::string(64, 'p'));
        Write(root() / "notes.unknown", "x");
        Write(root() / "sub" / "index.html", "<p>sub</p>");
        Write(root() / ".hidden", "hidden");
        Write(scratch.path / "secret.txt", "secret");
        // One link leads out of the root and the next stays inside: /out must be not found,
        // /inner.js must give the bytes of brimtol.js.
        fs::create_symlink(scratch.path / "secret.txt", root() / "out");
        fs::create_symlink(root() / "brimtol.js", root() / "inner.js");
        files.emplace(root());
    }
    fs::path root() const { return scratch.path / "site"; }
    // Targets reach Answer exactly as written, with no HTTP client to tidy dots or escapes on the
    // way.
    std::optional<HttpResponse> Get(const std::string& target,
                                    std::vector<std::pair<std::string, std::string>> headers = {}) {
        return files->Answer({"GET", target, "127.0.0.1", std::move(headers)});
    }

    test::ScratchFolder scratch;
    std::optional<StaticFiles> files;
};

TEST_F(StaticFilesTest, FilesGoOutWithTheirContentTypes) {
    // The query is no part of the file's name, a folder answers with its index.html with or
    // without the slash, and %62 is decoded to b, so /%62rimtol.js is /brimtol.js. An extension
    // with no known type falls back to application/octet-stream.
    const struct {
        std::string target;
        std::string type;
        std::string body;
    } cases[] = {
        {"/", "text/html; charset=utf-8", "<!doctype html><title>page</title>"},
        {"/index.html?from=home", "text/html; charset=utf-8", "<!doctype html><title>page</title>"},
        {"/brimtol.js", "text/javascript; charset=utf-8", "var game = 1;\n"},
        {"/brimtol.wasm", "application/wasm", std::string(4096, 'w')},
        {"/manifest.webmanifest", "application/manifest+json", "{}"},
        {"/icon.png", "image/png", std::string(64, 'p')},
        {"/notes.unknown", "application/octet-stream", "x"},
        {"/sub/", "text/html; charset=utf-8", "<p>sub</p>"},
        {"/sub", "text/html; charset=utf-8", "<p>sub</p>"},
        {"/inner.js", "text/javascript; charset=utf-8", "var game = 1;\n"},
        {"/%62rimtol.js", "text/javascript; charset=utf-8", "var game = 1;\n"},
    };
    for (const auto& c : cases) {
        const std::optional<HttpResponse> answer = Get(c.target);
        ASSERT_TRUE(answer) << c.target;
        EXPECT_EQ(answer->status, 200) << c.target;
        EXPECT_EQ(HeaderOf(*answer, "Content-Type"), c.type) << c.target;
        EXPECT_EQ(answer->body, c.body) << c.target;
    }
}

// Malformed paths and those with dot segments get a 400. Well-formed ones that lead to nothing the
// site may serve, such as a hidden file or the link out, get no answer, just like a missing file.
TEST_F(StaticFilesTest, PathsOutOfTheRootAreRefused) {
    // %2e decodes to a dot, %5c to a backslash and %00 to a zero byte, while %zz is no escape at
    // all.
    const struct {
        std::string target;
        std::optional<int> status;  // nothing: not found
    } cases[] = {
        {"/../secret.txt", 400},
        {"/%2e%2e/secret.txt", 400},
        {"/sub/../../secret.txt", 400},
        {"/sub/%2E%2E/%2e%2e/secret.txt", 400},
        {"/./index.html", 400},
        {"/a%00b", 400},
        {"/..%5csecret.txt", 400},
        {"/%zz", 400},
        {"index.html", 400},
        {"http://example.com/index.html", 400},
        {"/out", std::nullopt},
        {"//etc/passwd", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"/.hidden", std::nullopt},
        {"/missing.js", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<HttpResponse> answer = Get(c.target);
        // Stops the test on a mismatch, so that an answer below has an expected status to
        // dereference.
        ASSERT_EQ(answer.has_value(), c.status.has_value()) << c.target;
        if (answer) {
            EXPECT_EQ(answer->status, *c.status) << c.target;
            EXPECT_EQ(answer->body.find("secret"), std::string::npos) << c.target;
        }
    }
}

TEST_F(StaticFilesTest, CompressesForClientsThatAcceptGzip) {
    // The coding's name matches in either case, * covers gzip, and q=0 forbids it. The PNG goes
    // out as it is even to a client that accepts gzip.
    const struct {
        std::string target;
        std::string accept;
        bool gzipped;
    } cases[] = {
        {"/brimtol.wasm", "gzip, deflate, br", true},
        {"/brimtol.wasm", "br;q=1.0, GZIP;q=0.5", true},
        {"/brimtol.wasm", "*", true},
        {"/brimtol.wasm", "gzip;q=0", false},
        {"/brimtol.wasm", "deflate", false},
        {"/brimtol.wasm", "", false},
        {"/icon.png", "gzip", false},
    };
    for (const auto& c : cases) {
        const std::optional<HttpResponse> answer = Get(c.target, {{"accept-encoding", c.accept}});
        ASSERT_TRUE(answer) << c.target;
        const bool gzipped = HeaderOf(*answer, "Content-Encoding") == "gzip";
        EXPECT_EQ(gzipped, c.gzipped) << c.target << " with " << c.accept;
        const std::string body = gzipped ? Gunzip(answer->body) : answer->body;
        EXPECT_EQ(body.size(), fs::file_size(root() / c.target.substr(1))) << c.target;
        if (c.target == "/brimtol.wasm") {
            // Expected on the plain answers too, since a shared cache has to know that the body
            // depends on this header.
            EXPECT_EQ(HeaderOf(*answer, "Vary"), "Accept-Encoding");
            EXPECT_LT(answer->body.size(), gzipped ? 100u : 5000u);
        }
    }
}

TEST_F(StaticFilesTest, CopiesAreRevalidatedByTheirEntityTags) {
    const std::optional<HttpResponse> first = Get("/brimtol.js");
    ASSERT_TRUE(first);
    const std::string etag = HeaderOf(*first, "ETag");
    EXPECT_EQ(HeaderOf(*first, "Cache-Control"), "no-cache");
    ASSERT_FALSE(etag.empty());

    const std::optional<HttpResponse> same = Get("/brimtol.js", {{"if-none-match", etag}});
    EXPECT_EQ(same->status, 304);
    EXPECT_TRUE(same->body.empty());
    // A match later in the list is enough, and the weak mark W/ does not keep the tag from
    // matching.
    EXPECT_EQ(Get("/brimtol.js", {{"if-none-match", "\"other\", W/" + etag}})->status, 304);
    EXPECT_EQ(Get("/brimtol.js", {{"if-none-match", "\"other\""}})->status, 200);
    // A compressed copy is another representation, with a tag of its own.
    const std::string wasm = HeaderOf(*Get("/brimtol.wasm"), "ETag");
    // Offers the plain copy's tag while accepting gzip: a 304 here would let a client take its
    // plain bytes for the compressed ones.
    const std::optional<HttpResponse> gzipped =
        Get("/brimtol.wasm", {{"accept-encoding", "gzip"}, {"if-none-match", wasm}});
    EXPECT_EQ(gzipped->status, 200);
    EXPECT_NE(HeaderOf(*gzipped, "ETag"), wasm);

    // A new build of the file is a new tag, and its new bytes.
    Write(root() / "brimtol.js", "var game = 2; // a longer build\n");
    // The same StaticFiles object must notice the change. The text grows from 14 to 32 bytes, so
    // the two differ in size even if both writes get the same modification time.
    const std::optional<HttpResponse> changed = Get("/brimtol.js", {{"if-none-match", etag}});
    EXPECT_EQ(changed->status, 200);
    EXPECT_NE(HeaderOf(*changed, "ETag"), etag);
    EXPECT_EQ(changed->body, "var game = 2; // a longer build\n");
}

// The service with a web root serves the page beside the board, and tells the page the board's
// codes; the page's files never stand in for the service's own routes.
TEST_F(StaticFilesTest, TheServiceServesThePageBesideItsBoard) {
    // Both files sit where the service has routes: /health must still say ok, and /lb/x/pipe must
    // be 404 rather than the file's text.
    Write(root() / "health", "a file");
    Write(root() / "lb" / "x" / "pipe", "a file");
    LeaderboardServer service(
        {.db = scratch.path / "board.sqlite3", .log = false, .webRoot = root()});
    const LeaderboardServer::Board board = service.EnsureBoard();
    const int port = service.Start();

    const test::Reply config = test::Get(port, "/web-config.json");
    EXPECT_EQ(config.status, 200);
    EXPECT_EQ(config.contentType, "application/json");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, and with them the
    // private code, on failure.
    EXPECT_TRUE(config.body == "{\"leaderboardPrivateCode\":\"" + board.privateCode +
                                   "\",\"leaderboardPublicCode\":\"" + board.publicCode +
                                   "\",\"leaderboardVerified\":false}")
        << "the page's settings do not hold the board's codes";
    EXPECT_EQ(test::Get(port, "/health").body, "ok");
    EXPECT_EQ(test::Get(port, "/lb/x/pipe").status, 404);
    const test::Reply page = test::Get(port, "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_EQ(test::Get(port, "/missing.js").status, 404);

    // Without a web root there is no page and no settings for it.
    LeaderboardServer plain({.db = scratch.path / "plain.sqlite3", .log = false});
    const int plainPort = plain.Start();
    EXPECT_EQ(test::Get(plainPort, "/web-config.json").status, 404);
    EXPECT_EQ(test::Get(plainPort, "/").status, 404);
}

}  // namespace
}  // namespace server
