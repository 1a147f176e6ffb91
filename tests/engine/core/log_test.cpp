/*
 * Checks where log lines go: to stderr with a program prefix, or bare into a LogCapture while one
 * is alive.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(LogTest, LinesGoToStderrWithTheProgramsNameUnlessCaptured) {
    testing::internal::CaptureStderr();
    Log::Warning("no audio device; playing silently");
    {
        // The inner block ends the capture, so the line logged after it reaches stderr again.
        const LogCapture capture;
        Log::Error("no scene named \"Nowhere\"");
        Log::Info("fine");
        EXPECT_EQ(capture.Lines(),
                  (std::vector<std::string>{"no scene named \"Nowhere\"", "fine"}));
    }
    Log::Info("after");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "brimtol: no audio device; playing silently\nbrimtol: after\n");
}

}  // namespace
}  // namespace engine
