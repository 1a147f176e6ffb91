// The floor under the game's render figures: a window of the game's size that only clears and
// swaps, paced at 60 Hz like the game, timed the way the game's --stats times its frames
// (input, drawing and the swap; not the wait for the next frame). Prints one JSON line.
//   clear_swap_baseline [--width N] [--height N] [--frames N]
#define GLFW_INCLUDE_NONE
#include <GLES3/gl3.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Options {
    int width = 540;
    int height = 960;
    int frames = 600;
};

// One of the options, or 0 when the value is not a positive number.
int Positive(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 && value <= 100000 ? static_cast<int>(value)
                                                                       : 0;
}

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        int* field = name == "--width"    ? &options.width
                     : name == "--height" ? &options.height
                     : name == "--frames" ? &options.frames
                                          : nullptr;
        if (field == nullptr) {
            std::fprintf(stderr, "clear_swap_baseline: unknown option %s\n", argv[i]);
            return false;
        }
        if (i + 1 == argc || (*field = Positive(argv[++i])) == 0) {
            std::fprintf(stderr, "clear_swap_baseline: %s needs a count from 1 to 100000\n",
                         name.data());
            return false;
        }
    }
    return true;
}

// Nearest rank, as the game's --stats reports it.
double Percentile(const std::vector<double>& sorted, double share) {
    const auto rank =
        static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        return 2;
    }
    if (glfwInit() != GLFW_TRUE) {
        std::fprintf(stderr, "clear_swap_baseline: no display\n");
        return 2;
    }
    // The game's own framebuffer: GLES 3.0, 24-bit depth, no stencil.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    GLFWwindow* window =
        glfwCreateWindow(options.width, options.height, "clear_swap_baseline", nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "clear_swap_baseline: no GLES 3.0 window\n");
        glfwTerminate();
        return 2;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    using Clock = std::chrono::steady_clock;
    constexpr int kWarmUpFrames = 60;
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(options.frames));
    for (int i = 0; i < kWarmUpFrames + options.frames; ++i) {
        const auto start = Clock::now();
        glfwPollEvents();
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glfwSwapBuffers(window);
        if (i >= kWarmUpFrames) {
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    std::sort(ms.begin(), ms.end());
    std::printf("{\"frameMs\":{\"p50\":%.3f,\"p99\":%.3f}}\n", Percentile(ms, 0.5),
                Percentile(ms, 0.99));
    return 0;
}
