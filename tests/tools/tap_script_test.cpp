/*
 * Checks the parser that turns x,y@frame into a canvas point and a frame number, or into no value
 * and an error quoting the text.
 */
#include "tools/tap_script.h"

#include <gtest/gtest.h>

#include <string>

namespace brimtol {
namespace {

TEST(TapScript, ReadsCanvasPointsAndFrames) {
    std::string error;
    const auto tap = TapScript::Parse("-120.5,300@42", error);
    ASSERT_TRUE(tap.has_value()) << error;
    EXPECT_EQ(tap->point, glm::vec2(-120.5f, 300.0f));
    EXPECT_EQ(tap->frame, 42);
}

TEST(TapScript, RefusesMalformedTapsByName) {
    // Frames start at 1, so 0 and -3 are refused, as are leftover characters and an infinite
    // coordinate.
    for (const char* text : {"", "1,2", "1@2", "1,2@", "1,2@0", "1,2@-3", "a,2@5", "1,2@5x",
                             "1,,2@5", "1,inf@5", "1,2@5@6"}) {
        std::string error;
        EXPECT_FALSE(TapScript::Parse(text, error).has_value()) << text;
        EXPECT_NE(error.find(std::string("\"") + text + "\""), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace brimtol
