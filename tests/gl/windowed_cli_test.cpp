/*
 * Starts the built program in a shell as a player would and checks its exit code, its output and
 * the files it leaves. RunBrimtol waits for the program to end, so pictures, sound and statistics
 * are complete when a test looks at them. WindowedCliTest uses the GL fixture only to find out
 * whether a window can be opened, then works in a fresh folder that is removed afterwards. The
 * test for a missing display needs no window and stands outside the fixture.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "tests/audio/wave_capture.h"
#include "tests/gl/gl_test_support.h"

// The real program with a window: what it writes and how it refuses to start.

namespace brimtol::test {
namespace {

// The status is the exit code, or -1 when the program did not exit by itself, for instance when a
// signal ended it.
struct RunResult {
    int status = -1;
    std::string out;
};

// Runs the program with `arguments`; stderr joins stdout when `withErrors`.
RunResult RunBrimtol(const std::string& prefix, const std::string& arguments,
                     bool withErrors = false) {
    // The prefix stands directly before the program's path, so it can set variables or call env,
    // and it must end in a space unless empty. Dropping stderr keeps stray warnings out of output
    // that is parsed as JSON.
    const std::string command = prefix + std::string(BRIMTOL_BINARY) + " " + arguments +
                                (withErrors ? " 2>&1" : " 2>/dev/null");
    RunResult run;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    // Reads to the end before pclose, so the program cannot hang on a full pipe. A line longer
    // than the buffer comes in pieces, which are joined here.
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        run.out += buffer.data();
    }
    // pclose gives a wait status, not the exit code, which has to be taken out of it.
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

class WindowedCliTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be asked for here.
        if (IsSkipped()) {
            return;
        }
        // The program opens its own window.
        window.reset();
        dir = FreshFolder("cli");
    }
    void TearDown() override {
        // After a skip no folder was made and the path is still empty.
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
    // Parsing the whole output also shows that nothing but JSON went to stdout.
    EXPECT_EQ(nlohmann::json::parse(run.out)["frames"], 30);
    int width = 0;
    int height = 0;
    int channels = 0;
    // The 4 asks for four bytes a pixel whatever the file holds; channels receives the file's own
    // number.
    stbi_uc* pixels = stbi_load(png.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr) << png;
    EXPECT_EQ(width, 540);
    EXPECT_EQ(height, 960);
    // Level 1's backdrop is #FFF4E0 at the top.
    const glm::ivec3 topLeft(pixels[0], pixels[1], pixels[2]);
    stbi_image_free(pixels);
    // The limit is the length of the colour difference: one off in each channel gives 1.73 and
    // passes, two off in each gives 3.46 and fails.
    EXPECT_LE(glm::length(glm::vec3(topLeft - glm::ivec3(0xFF, 0xF4, 0xE0))), 3.0f);
}

// Pixels of a PNG near `colour` (each channel within 40) inside a rectangle.
int CountNear(const fs::path& png, glm::ivec4 rect, glm::ivec3 colour) {
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(png.c_str(), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        // Records the failure and goes on, since the fatal checks cannot be used in a function
        // that returns a value.
        ADD_FAILURE() << "cannot read " << png;
        return 0;
    }
    int count = 0;
    // The last two parts of rect are its width and height, not a corner. The loops also stop at
    // the picture's lower and right edges.
    for (int y = rect.y; y < rect.y + rect.w && y < height; ++y) {
        for (int x = rect.x; x < rect.x + rect.z && x < width; ++x) {
            // Four bytes a pixel, as asked of stbi_load, and rows follow each other without gaps.
            const stbi_uc* p = pixels + 4 * (y * width + x);
            const glm::ivec3 d = glm::abs(glm::ivec3(p[0], p[1], p[2]) - colour);
            count += d.x <= 40 && d.y <= 40 && d.z <= 40 ? 1 : 0;
        }
    }
    stbi_image_free(pixels);
    return count;
}

// The bot boots, plays level 1 and taps through: pictures of each screen on its way.
TEST_F(WindowedCliTest, ScreensAreDrawnWhereTheLayoutPutsThem) {
    // The screenshots are bound to frame numbers, so the seed and the time step are fixed to bring
    // the same screen up at the same frame. The last picture, at 363, falls within the 368 frames.
    const RunResult run = RunBrimtol(
        "", "--bot --seed 7 --dt 0.016666667 --frames 368 --width 540 --height 960 --data-dir " +
                (dir / "data").string() + " --screenshot-at 170:" + (dir / "home.png").string() +
                " --screenshot-at 200:" + (dir / "loading.png").string() + " --screenshot-at 260:" +
                (dir / "hud.png").string() + " --screenshot-at 363:" + (dir / "end.png").string());
    ASSERT_EQ(run.status, 0);
    const glm::ivec3 ink{28, 28, 51};
    const glm::ivec3 accent{255, 69, 107};
    const glm::ivec3 white{255, 255, 255};
    // The counts ask for a part of each rectangle, as text does not fill it: the title's 460 x 90
    // holds 41400 pixels, of which 2000 must be near the ink colour.
    const struct {
        const char* picture;
        const char* what;
        glm::ivec4 rect;  // x, y, width, height in pixels of the 540 x 960 picture
        glm::ivec3 colour;
        int atLeast;
    } cases[] = {
        {"home.png", "title", {40, 130, 460, 90}, ink, 2000},
        {"home.png", "level line", {150, 255, 240, 50}, ink, 500},
        {"home.png", "setting button", {20, 840, 70, 70}, accent, 1500},
        {"loading.png", "loading text", {140, 410, 270, 50}, white, 800},
        {"loading.png", "loading bar", {95, 515, 340, 20}, accent, 3000},
        {"hud.png", "current level disc", {30, 20, 70, 70}, accent, 1500},
        {"hud.png", "next level disc", {440, 20, 70, 70}, ink, 1500},
        {"hud.png", "progress bar fill", {125, 42, 60, 20}, accent, 600},
        {"end.png", "headline", {40, 265, 460, 45}, {0, 255, 0}, 1500},
        {"end.png", "next level line", {110, 355, 320, 45}, white, 800},
        {"end.png", "home button", {45, 825, 65, 65}, accent, 1500},
    };
    for (const auto& c : cases) {
        // Not fatal, so one run reports each region that is wrong.
        EXPECT_GE(CountNear(dir / c.picture, c.rect, c.colour), c.atLeast)
            << c.picture << ": " << c.what;
    }
}

TEST_F(WindowedCliTest, StatsReportFrameTimesDrawCallsAndAllocations) {
    // Taken before the program starts, so the time measured includes its start and its end and is
    // an upper bound for firstFrameMs.
    const auto launched = std::chrono::steady_clock::now();
    const RunResult run = RunBrimtol(
        "",
        "--scene Ingame --level 40 --seed 1 --frames 90 --dt 0.0166667 --bot --stats --data-dir " +
            (dir / "data").string());
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched)
            .count();
    ASSERT_EQ(run.status, 0);
    const auto stats = nlohmann::json::parse(run.out);
    for (const char* key : {"mean", "p50", "p99", "max"}) {
        EXPECT_TRUE(stats["frameMs"][key].is_number()) << key;
    }
    EXPECT_GT(stats["fps"].get<double>(), 0.0);
    // The draw calls must lie strictly between 3 and 20: enough for a drawn scene, few enough to
    // notice when batching breaks.
    EXPECT_GT(stats["drawCalls"].get<double>(), 3.0);
    EXPECT_LT(stats["drawCalls"].get<double>(), 20.0);
    // Only the type is checked, not how many allocations there are.
    EXPECT_TRUE(stats["allocsPerFrame"].is_number());
    // From the program's start to its first present: within the run, 90 frames later it ends.
    EXPECT_GT(stats["firstFrameMs"].get<double>(), 0.0);
    EXPECT_LT(stats["firstFrameMs"].get<double>(), wallMs);
    EXPECT_EQ(stats["level"], 40);
    EXPECT_EQ(stats["frames"], 90);
}

// With a device the sounds are made in the background, and a level played in a window is heard:
// the ball's bounces and the music, through OpenAL Soft's wave backend into a file.
TEST_F(WindowedCliTest, ALevelPlayedInAWindowIsHeard) {
    const fs::path wave = dir / "out.wav";
    const fs::path config = dir / "alsoft.conf";
    // Mono at 44100 samples a second makes 44100 samples one second, which the size check below
    // counts on. The temporary stream closes at the end of the statement, so the file is complete
    // before the program reads it.
    std::ofstream(config) << "[general]\nchannels = mono\nsample-type = int16\n"
                             "frequency = 44100\n[wave]\nfile = "
                          << wave.string() << "\n";
    const RunResult run = RunBrimtol(
        "ALSOFT_DRIVERS=wave ALSOFT_CONF=" + config.string() + " ",
        "--scene Ingame --level 1 --seed 1 --frames 180 --data-dir " + (dir / "data").string());
    ASSERT_EQ(run.status, 0);
    const std::vector<float> samples = WaveCapture::ReadFile(wave);
    ASSERT_GT(samples.size(), 44100u) << "not a second of sound was written";
    // The comparison is by size without sign, but the result keeps its sign: of 0.2 and -0.5 it
    // gives -0.5, hence the fabs in the check.
    const float peak = *std::max_element(samples.begin(), samples.end(), [](float a, float b) {
        return std::fabs(a) < std::fabs(b);
    });
    EXPECT_GT(std::fabs(peak), 0.05f);
}

TEST(WindowedCliNoDisplayTest, SaysHowToRunWithoutADisplayAndTouchesNoData) {
    // The program gets a folder inside the fresh one, so that one appearing there can only be its
    // own doing.
    const fs::path data = FreshFolder("nodisplay") / "data";
    // Both display variables are removed for this one process. The message is expected on stderr,
    // so that is captured too.
    const RunResult run = RunBrimtol("env -u DISPLAY -u WAYLAND_DISPLAY ",
                                     "--frames 5 --data-dir " + data.string(), true);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              "brimtol: no display found; run it under xvfb-run (xvfb-run make play) or use "
              "--headless\n");
    EXPECT_FALSE(fs::exists(data));
    // Removes the fresh folder itself, one level above the data path.
    fs::remove_all(data.parent_path());
}

}  // namespace
}  // namespace brimtol::test
