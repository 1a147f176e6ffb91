// The leaderboard screen against a hostile board service: for each kind of hostile reply the
// screen is opened with a name stored and frames run at 60 a second until the reply has been
// dealt with (rows shown or the download's log line) and a second longer. A frame is what the
// game does in one: the frame function and the UI's quads built for drawing (the work the GPU is
// spared here). Prints a line per reply and a summary; exits 1 when a frame took longer than the
// bound or a reply did not end as it should.
//   hostile_board_soak [--bound-ms MS] [--only TEXT]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/scenes/leaderboard_view_layout.h"
#include "content/scenes/services_setup.h"
#include "content/scenes/ui_factory.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/headless_app.h"
#include "engine/platform/net/curl_http_client.h"
#include "engine/platform/sqlite/sqlite_preferences.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_batch_builder.h"
#include "services/leaderboard_item_controller.h"
#include "services/leaderboard_view_controller.h"
#include "settings/deployment_settings.h"
#include "soak/hostile_board_service.h"
#include "soak/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using soak::HostileBoardService;
namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;
// A sixtieth of a second in whole microseconds, the same span as main's default bound of 16.7 ms.
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
constexpr glm::vec2 kWindow{540.0f, 960.0f};

// Run serves `reply` by reference rather than copying it, so a Case has to outlive its Run.
struct Case {
    const char* name;
    HostileBoardService::Reply reply;
    // What ends it: this many rows shown, or (when 0) this log line.
    std::size_t rows = 0;
    // When this is empty as well, main accepts whichever single line was logged.
    std::string logLine = "";
};

// Builds `count` board lines, each name one letter repeated `bytes` times and its level the line's
// index. Up to 26 names are distinct, since the letter is picked by i % 26. Names(20, 50000) comes
// to 1,000,290 bytes, which still fits in 1 MiB.
std::string Names(int count, std::size_t bytes) {
    std::string body;
    for (int i = 0; i < count; ++i) {
        body += std::string(bytes, static_cast<char>('A' + i % 26)) + "|" + std::to_string(i) +
                "|1766400000\n";
    }
    return body;
}

std::vector<Case> Cases() {
    // The filler leaves room for the rest of both lines: 1,048,476 + 14 + 8 = 1,048,498 bytes, 78
    // under 1 MiB, so the reply is expected to show two rows and not to be refused for its size.
    const std::string hugeName = std::string(kMiB - 100, 'W') + "|9|1766400000\nBob|3|1\n";
    const std::string megabyte = HostileBoardService::BoardLines(kMiB);
    std::string shortest;
    // Each line is four bytes, such as "a|0\n", with no date field. 262,144 of them make exactly 1
    // MiB, the most lines of this form that fit in that size.
    for (int i = 0; shortest.size() < kMiB; ++i) {
        shortest += static_cast<char>('a' + i % 26);
        shortest += "|" + std::to_string(i % 10) + "\n";
    }
    const std::string manyLines = HostileBoardService::BoardLines(3400000);
    const std::string fifty = HostileBoardService::BoardLines(50 * kMiB);
    // No blank line ever ends these headers, so the client never reaches a body. Each filler line
    // is 112 bytes, and the loop stops at the first one that brings the total to 50 MiB or more.
    std::string endlessHeaders = "HTTP/1.1 200 OK\r\n";
    while (endlessHeaders.size() < 50 * kMiB) {
        endlessHeaders += "X-Filler: " + std::string(100, 'h') + "\r\n";
    }
    const std::string tooLarge = "Error downloading: reply larger than 1 MiB";
    // Replies of up to 1 MiB must show their rows; larger ones must show none and log the size
    // error. The 50 MiB body goes out both with and without a Content-Length, because without one
    // the client can learn the size only from the bytes that arrive. The trickled body would need
    // 1,048,576 seconds, so only the client's timeout can end it. The last case announces
    // 1,048,576 bytes and closes after 524,288.
    return {
        {"a name of 1 MiB",
         {.head = HostileBoardService::Head(hugeName.size()), .body = hugeName},
         2},
        {"20 names of 50 KB",
         {.head = HostileBoardService::Head(std::nullopt), .body = Names(20, 50000)},
         20},
        {"1 MiB of lines",
         {.head = HostileBoardService::Head(megabyte.size()), .body = megabyte},
         20},
        {"1 MiB of the shortest lines",
         {.head = HostileBoardService::Head(shortest.size()), .body = shortest},
         20},
        {"3.4 MB of lines",
         {.head = HostileBoardService::Head(manyLines.size()), .body = manyLines},
         0,
         tooLarge},
        {"50 MiB",
         {.head = HostileBoardService::Head(fifty.size()), .body = fifty, .chunk = 65536},
         0,
         tooLarge},
        {"50 MiB with no length",
         {.head = HostileBoardService::Head(std::nullopt), .body = fifty, .chunk = 65536},
         0,
         tooLarge},
        {"50 MiB of headers", {.head = endlessHeaders}, 0, ""},
        {"a byte a second",
         {.head = HostileBoardService::Head(megabyte.size()),
          .body = megabyte,
          .chunk = 1,
          .pause = std::chrono::seconds(1)},
         0,
         "Error downloading: timed out after 15 s"},
        {"closed halfway",
         {.head = HostileBoardService::Head(megabyte.size()),
          .body = megabyte,
          .closeAfter = megabyte.size() / 2},
         0,
         "Error downloading: Transferred a partial file"},
    };
}

// What one Run measured, for main to judge: a time for each frame, without the sleep between
// frames, and the rows and log lines as they stood after the last frame.
struct Outcome {
    std::vector<double> frameMs;
    std::size_t rows = 0;
    std::vector<std::string> log;
};

// Counts only the rows whose game object is active, because the screen's list can hold inactive
// ones too.
std::size_t RowsShown(const brimtol::LeaderboardViewController& screen) {
    std::size_t shown = 0;
    for (const brimtol::LeaderboardItemController* row : screen.ListLeaderboardItemControl()) {
        shown += row->gameObject().activeSelf() ? 1 : 0;
    }
    return shown;
}

Outcome Run(const Case& c) {
    // Declared before the service, so that it is destroyed after the service's threads have
    // finished: they send from this object without copying it.
    const HostileBoardService::Reply health{.head = HostileBoardService::Head(2), .body = "ok"};
    HostileBoardService hostile(
        [&](const std::string& target) -> const HostileBoardService::Reply& {
            // The return type is spelled out above because a deduced one would make the lambda
            // return a copy, leaving the service with a reference to a dead temporary.
            return target == "/health" ? health : c.reply;
        });
    const soak::ScratchDir scratch("hostile-board-");
    engine::HeadlessApp app;
    app.context().SetPreferences(
        engine::SqlitePreferences::Open(scratch.path() / "preferences.sqlite3"));
    app.context().SetHttp(std::make_unique<engine::CurlHttpClient>());
    engine::Preferences::Current().SetString("BRIMTOL_SAVED_USER_NAME", "Bob");
    brimtol::DeploymentSettings settings;
    settings.maxUser = 20;
    // The port is chosen when the service is constructed, so the service has to exist before the
    // settings are filled and the registry is built from them. Any public code will do, as each
    // target except /health gets the case's reply.
    settings.leaderboardServiceUrl = hostile.Url();
    settings.leaderboardPublicCode = std::string(24, 'a');
    settings.internetCheckUrl = hostile.Url() + "/health";
    brimtol::BuildServicesRegistry(settings);
    engine::Canvas::SetWindowArea({0.0f, 0.0f}, kWindow);
    engine::Runtime::Current().BeginBuild();
    engine::GameObject* root = engine::GameObject::Create("Canvas");
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->referenceResolution = brimtol::kCanvasReference;
    brimtol::LeaderboardViewController* screen = brimtol::BuildLeaderboardView(&root->transform());
    engine::Runtime::Current().EndBuild();

    // Created after the screen is built and before it is shown: for a case without rows, the first
    // line in here marks the reply's end, and main then requires that it is the only one.
    const engine::LogCapture log;
    engine::UiBatchBuilder builder;
    const float pixelsPerUnit = kWindow.y / brimtol::kCanvasReference.y;
    screen->gameObject().SetActive(true);
    screen->OnShow();
    Outcome outcome;
    // At least the wanted rows are enough to start the last second; main checks for the exact
    // number after it, so rows that appear or vanish meanwhile still count.
    const auto settled = [&] {
        return c.rows > 0 ? RowsShown(*screen) >= c.rows : !log.Lines().empty();
    };
    // The reply's end, then a second of frames with the rows (or nothing) on screen; 30 s at most.
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(30);
    // Empty until the reply is dealt with; the loop then runs to this time instead of `giveUp`.
    // The limit of 30 s leaves room for the client's own timeout of 15 s.
    std::optional<Clock::time_point> end;
    // `next` moves by a fixed period, not from when the last frame finished, so a slow frame is
    // caught up on. After a first frame of 40 ms the second does not sleep, its slot having ended
    // at 33.3 ms, and the third sleeps until 50 ms.
    for (Clock::time_point next = Clock::now(); Clock::now() < end.value_or(giveUp);
         next += kFramePeriod) {
        const Clock::time_point start = Clock::now();
        app.Step();
        builder.Build(*canvas, pixelsPerUnit, engine::Runtime::Current().GameTime());
        // Taken before `settled` and the sleep, so neither counts towards the frame's time.
        outcome.frameMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!end && settled()) {
            end = Clock::now() + std::chrono::seconds(1);
        }
        std::this_thread::sleep_until(next + kFramePeriod);
    }
    outcome.rows = RowsShown(*screen);
    outcome.log = log.Lines();
    return outcome;
}

// Takes a copy because it sorts, while the caller's frame times stay in order. The index is
// rounded down: for 61 values and 0.99 it is 59 (from 59.4), the second largest. No values give 0.
double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0
                          : values[static_cast<std::size_t>(
                                fraction * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    double boundMs = 16.7;
    std::string only;
    // Options are read in pairs; an unknown pair is skipped, and so is a last option without a
    // value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--bound-ms") == 0) {
            boundMs = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--only") == 0) {
            only = argv[i + 1];
        }
    }
    // The process's first frames bake the font and set up SQLite and curl, as a game's first
    // frames do; an honest board takes them before anything is measured.
    const std::string honest = Names(20, 8);
    // The outcome is dropped on purpose, so these frames count neither towards the worst time nor
    // as a failure.
    Run({"an honest board",
         {.head = HostileBoardService::Head(honest.size()), .body = honest},
         20});
    double worst = 0.0;
    int failures = 0;
    int replies = 0;
    for (const Case& c : Cases()) {
        // Matches any part of a name: "--only lines" runs three of the cases.
        if (!only.empty() && std::string(c.name).find(only) == std::string::npos) {
            continue;
        }
        const Outcome outcome = Run(c);
        // Run checks its 30 s limit before the first frame, so there is at least one time to
        // dereference here.
        const double slowest = *std::max_element(outcome.frameMs.begin(), outcome.frameMs.end());
        // A case with rows is judged by their exact number alone, whatever was logged. One without
        // must show no rows and log exactly one line, so a second error or a repeated one fails
        // it.
        const bool ended = c.rows > 0 ? outcome.rows == c.rows
                                      : outcome.rows == 0 && outcome.log.size() == 1 &&
                                            (c.logLine.empty() || outcome.log[0] == c.logLine);
        const bool ok = ended && slowest <= boundMs;
        std::printf(
            "hostile_board_soak: %s: %zu frames, worst %.2f ms, p99 %.2f ms, %zu rows, %s%s\n",
            c.name, outcome.frameMs.size(), slowest, Percentile(outcome.frameMs, 0.99),
            outcome.rows, outcome.log.empty() ? "no log line" : outcome.log[0].c_str(),
            ok      ? ""
            : ended ? " (frame over the bound)"
                    : " (did not end as it should)");
        // Shows each result as its case ends even when stdout is a pipe, and keeps it if a later
        // case crashes.
        std::fflush(stdout);
        worst = std::max(worst, slowest);
        failures += ok ? 0 : 1;
        ++replies;
    }
    std::printf("hostile_board_soak: %d replies, worst frame %.2f ms (bound %.1f ms): %s\n",
                replies, worst, boundMs, failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
