#include "engine/platform/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Records its arguments NUL-separated into "args", after the count of them and whether the test
// had already gone on ("go" exists) when it started: an opener that held up Open never sees it.
constexpr const char* kRecorder = R"(#!/bin/sh
dir=$(dirname "$0")
i=0
while [ ! -e "$dir/go" ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i + 1)); done
if [ -e "$dir/go" ]; then seen=after-go; else seen=no-go; fi
printf '%s\0' "$seen" "$#" "$@" > "$dir/args.tmp"
mv "$dir/args.tmp" "$dir/args"
)";

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> SplitAtNul(const std::string& bytes) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
        entries.push_back(bytes.substr(start, end - start));
    }
    return entries;
}

// The state letter and parent of a process, from /proc; nullopt once it is gone.
struct ProcessStatus {
    char state;
    pid_t parent;
};

std::optional<ProcessStatus> StatusOf(pid_t pid) {
    const std::string stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    ProcessStatus status{};
    std::sscanf(stat.c_str() + nameEnd + 1, " %c %d", &status.state, &status.parent);
    return status;
}

// Children of this process that have exited and wait to be reaped.
std::set<pid_t> ZombieChildren() {
    std::set<pid_t> zombies;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        const auto status = StatusOf(pid);
        if (status && status->parent == getpid() && status->state == 'Z') {
            zombies.insert(pid);
        }
    }
    return zombies;
}

class UrlOpenerTest : public ::testing::Test {
  protected:
    UrlOpenerTest() {
        std::string pattern = (fs::temp_directory_path() / "brimtol-opener-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        recorder = dir / "record-args";
        std::ofstream(recorder) << kRecorder;
        fs::permissions(recorder, fs::perms::owner_all);
    }
    ~UrlOpenerTest() override {
        UrlOpener::SetCommand(previousCommand);
        fs::remove_all(dir);
    }

    // What the recorder wrote, once it has written it.
    std::vector<std::string> RecordedArguments() const {
        for (int i = 0; i < 1000 && !fs::exists(dir / "args"); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return SplitAtNul(ReadBytes(dir / "args"));
    }

    std::string previousCommand = UrlOpener::Command();
    fs::path dir;
    fs::path recorder;
};

TEST_F(UrlOpenerTest, TheLinkReachesTheOpenerAsOneArgumentUnchanged) {
    const std::string link =
        "https://twitter.com/intent/tweet?text=Hey Guys! \"best\" 'score'; rm -rf ~ & "
        "$(reboot) `id` | cat > /tmp/x\tnew\nline \xc3\xa9&lang=en";
    UrlOpener::SetCommand(recorder.string());
    UrlOpener::Open(link);
    std::ofstream(dir / "go").close();
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"after-go", "1", link}));
}

TEST_F(UrlOpenerTest, AMissingOpenerIsOneLineOnStandardError) {
    const std::string commands[] = {(dir / "no-such-opener").string(), "brimtol-no-such-opener",
                                    ""};
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        UrlOpener::SetCommand(command);
        testing::internal::CaptureStderr();
        UrlOpener::Open("https://brimtol.example/app");
        const std::string output = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
        EXPECT_TRUE(output.ends_with("\n"));
        EXPECT_NE(output.find("\"" + command + "\""), std::string::npos) << output;
    }
}

TEST_F(UrlOpenerTest, FinishedOpenersAreReapedByTheNextOpen) {
    UrlOpener::SetCommand("true");
    // One opener at a time: each Open reaps the ones finished before it, so several in a
    // row would race with their own reaping.
    UrlOpener::Open("https://brimtol.example/app");
    std::set<pid_t> exited;
    for (int i = 0; i < 1000 && exited.empty(); ++i) {
        std::this_thread::sleep_for(5ms);
        exited = ZombieChildren();
    }
    ASSERT_FALSE(exited.empty());

    UrlOpener::Open("https://brimtol.example/app");
    for (pid_t pid : exited) {
        const auto status = StatusOf(pid);
        EXPECT_FALSE(status && status->parent == getpid()) << "opener " << pid << " not reaped";
    }
}

}  // namespace
}  // namespace engine
