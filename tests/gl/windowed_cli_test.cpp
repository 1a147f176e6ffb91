#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "tests/gl/gl_test_support.h"

// The real program with a window: what it writes and how it refuses to start.

namespace brimtol::test {
namespace {

struct RunResult {
    int status = -1;
    std::string out;
};

// Runs the program with `arguments`; stderr joins stdout when `withErrors`.
RunResult RunBrimtol(const std::string& prefix, const std::string& arguments,
                     bool withErrors = false) {
    const std::string command = prefix + std::string(BRIMTOL_BINARY) + " " + arguments +
                                (withErrors ? " 2>&1" : " 2>/dev/null");
    RunResult run;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        run.out += buffer.data();
    }
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

class WindowedCliTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The program opens its own window.
        window.reset();
        dir = FreshFolder("cli");
    }
    void TearDown() override {
        if (!dir.empty()) {
            fs::remove_all(dir);
        }
    }
    fs::path dir;
};

TEST_F(WindowedCliTest, ScreenshotIsThePictureOfTheLastFrame) {
    const fs::path png = dir / "shot.png";
    const RunResult run =
        RunBrimtol("", "--scene Ingame --level 1 --seed 1 --frames 30 --width 540 --screenshot " +
                           png.string() + " --data-dir " + (dir / "data").string());
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(nlohmann::json::parse(run.out)["frames"], 30);
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(png.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr) << png;
    EXPECT_EQ(width, 540);
    EXPECT_EQ(height, 960);
    // Level 1's backdrop is #FFF4E0 at the top.
    const glm::ivec3 topLeft(pixels[0], pixels[1], pixels[2]);
    stbi_image_free(pixels);
    EXPECT_LE(glm::length(glm::vec3(topLeft - glm::ivec3(0xFF, 0xF4, 0xE0))), 3.0f);
}

TEST_F(WindowedCliTest, StatsReportFrameTimesDrawCallsAndAllocations) {
    const RunResult run = RunBrimtol(
        "",
        "--scene Ingame --level 40 --seed 1 --frames 90 --dt 0.0166667 --bot --stats --data-dir " +
            (dir / "data").string());
    ASSERT_EQ(run.status, 0);
    const auto stats = nlohmann::json::parse(run.out);
    for (const char* key : {"mean", "p50", "p99", "max"}) {
        EXPECT_TRUE(stats["frameMs"][key].is_number()) << key;
    }
    EXPECT_GT(stats["fps"].get<double>(), 0.0);
    EXPECT_GT(stats["drawCalls"].get<double>(), 3.0);
    EXPECT_LT(stats["drawCalls"].get<double>(), 20.0);
    EXPECT_TRUE(stats["allocsPerFrame"].is_number());
    EXPECT_EQ(stats["level"], 40);
    EXPECT_EQ(stats["frames"], 90);
}

TEST(WindowedCliNoDisplayTest, SaysHowToRunWithoutADisplayAndTouchesNoData) {
    const fs::path data = FreshFolder("nodisplay") / "data";
    const RunResult run = RunBrimtol("env -u DISPLAY -u WAYLAND_DISPLAY ",
                                     "--frames 5 --data-dir " + data.string(), true);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              "brimtol: no display found; run it under xvfb-run (xvfb-run make play) or use "
              "--headless\n");
    EXPECT_FALSE(fs::exists(data));
    fs::remove_all(data.parent_path());
}

}  // namespace
}  // namespace brimtol::test
