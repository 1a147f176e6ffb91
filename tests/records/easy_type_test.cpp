/*
 * Checks the easing curves at points whose results are known exactly, then checks that choosing a
 * curve by its LerpType gives the same result as calling it directly. One table, kCurves, ties
 * enum values to functions and drives both the endpoint test and the dispatch test. Sweep supplies
 * the progress values for the two dispatch tests, while the elastic curves have their endpoints
 * checked from a separate table.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "records/easy_type.h"

namespace brimtol {
namespace {

using Curve = float (*)(float);

struct NamedCurve {
    LerpType type;
    Curve curve;
    const char* name;
    // Set for curves whose two halves must meet at exactly 0.5 when t is 0.5.
    bool inOut;
};

// Liner has no row here, so the tests check it separately. A curve without a row is missed by both
// loops over this table.
const NamedCurve kCurves[] = {
    {LerpType::EaseInQuad, EasyType::EaseInQuad, "EaseInQuad", false},
    {LerpType::EaseOutQuad, EasyType::EaseOutQuad, "EaseOutQuad", false},
    {LerpType::EaseInOutQuad, EasyType::EaseInOutQuad, "EaseInOutQuad", true},
    {LerpType::EaseInCubic, EasyType::EaseInCubic, "EaseInCubic", false},
    {LerpType::EaseOutCubic, EasyType::EaseOutCubic, "EaseOutCubic", false},
    {LerpType::EaseInOutCubic, EasyType::EaseInOutCubic, "EaseInOutCubic", true},
    {LerpType::EaseInQuart, EasyType::EaseInQuart, "EaseInQuart", false},
    {LerpType::EaseOutQuart, EasyType::EaseOutQuart, "EaseOutQuart", false},
    {LerpType::EaseInOutQuart, EasyType::EaseInOutQuart, "EaseInOutQuart", true},
    {LerpType::EaseInQuint, EasyType::EaseInQuint, "EaseInQuint", false},
    {LerpType::EaseOutQuint, EasyType::EaseOutQuint, "EaseOutQuint", false},
    {LerpType::EaseInOutQuint, EasyType::EaseInOutQuint, "EaseInOutQuint", true},
    {LerpType::EaseInElastic, EasyType::EaseInElastic, "EaseInElastic", false},
    {LerpType::EaseOutElastic, EasyType::EaseOutElastic, "EaseOutElastic", false},
    {LerpType::EaseInOutElastic, EasyType::EaseInOutElastic, "EaseInOutElastic", true},
};

// Relies on the enum order: any value from EaseInElastic upwards counts as elastic.
bool IsElastic(LerpType type) {
    return type >= LerpType::EaseInElastic;
}

// Progress values a tween can pass, including the branch point, the ends and overshoot.
std::vector<float> Sweep() {
    std::vector<float> ts;
    // Steps of 1/64 from -0.25 to 1.25 are exact in binary, so i = 0, 32 and 64 hit 0, 0.5 and 1
    // precisely.
    for (int i = -16; i <= 80; ++i) {
        ts.push_back(static_cast<float>(i) / 64.0f);
    }
    // The last value is the largest float below 0.5, which lands just before the branch point.
    ts.insert(ts.end(), {0.1f, 0.3f, 0.7f, 0.9f, 1.2f, std::nextafter(0.5f, 0.0f)});
    return ts;
}

TEST(EasyTypeTest, NonElasticCurvesRunFromZeroToOne) {
    for (const NamedCurve& c : kCurves) {
        if (IsElastic(c.type)) {
            continue;
        }
        EXPECT_EQ(c.curve(0.0f), 0.0f) << c.name;
        EXPECT_EQ(c.curve(1.0f), 1.0f) << c.name;
        if (c.inOut) {
            EXPECT_EQ(c.curve(0.5f), 0.5f) << c.name;
        }
    }
    EXPECT_EQ(EasyType::Liner(0.0f), 0.0f);
    EXPECT_EQ(EasyType::Liner(1.0f), 1.0f);
}

TEST(EasyTypeTest, EaseInOutQuartIsExactAndUnclamped) {
    // Powers of two keep this exact: 8 * 0.25^4 = 8/256 = 1/32, and the second half mirrors it as
    // 1 - 1/32.
    EXPECT_EQ(EasyType::EaseInOutQuart(0.25f), 1.0f / 32.0f);
    EXPECT_EQ(EasyType::EaseInOutQuart(0.75f), 31.0f / 32.0f);

    // Past the end a tween lands a little short of 1, not on it.
    const float u = 1.2f - 1.0f;
    // The grouping matters, because float products round differently in another order and the
    // comparison below is exact.
    const float expected = 1.0f + u * (u * (u * (u * -8.0f)));
    const float overshoot = EasyType::EaseInOutQuart(1.2f);
    EXPECT_EQ(overshoot, expected);
    EXPECT_LT(overshoot, 1.0f);
    // Cross-checks in double precision: 1 - 8 * 0.0016 = 0.9872.
    EXPECT_NEAR(overshoot, 1.0 - 8.0 * std::pow(0.2, 4), 1e-6);
}

TEST(EasyTypeTest, ElasticCurvesAtTheirEnds) {
    struct Case {
        Curve curve;
        float t;
        float expected;
        const char* name;
    };
    const Case cases[] = {
        {EasyType::EaseInElastic, 1.0f, 1.0f, "EaseInElastic(1)"},
        {EasyType::EaseInElastic, 0.0f, 0.0f, "EaseInElastic(0)"},
        {EasyType::EaseOutElastic, 0.0f, 0.0f, "EaseOutElastic(0)"},
        {EasyType::EaseOutElastic, 1.0f, 1.0f, "EaseOutElastic(1)"},
        {EasyType::EaseInOutElastic, 0.0f, 0.0f, "EaseInOutElastic(0)"},
        {EasyType::EaseInOutElastic, 0.5f, 0.5f, "EaseInOutElastic(0.5)"},
        {EasyType::EaseInOutElastic, 1.0f, 1.0f, "EaseInOutElastic(1)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.curve(c.t), c.expected) << c.name;
    }
}

TEST(EasyTypeTest, MatchedLerpTypeIsTheNamedCurveBitForBit) {
    for (const NamedCurve& c : kCurves) {
        for (const float t : Sweep()) {
            // Comparing bits also tells -0 from +0, which a float comparison treats as equal.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(EasyType::MatchedLerpType(c.type, t)),
                      std::bit_cast<std::uint32_t>(c.curve(t)))
                << c.name << " at t = " << t;
        }
    }
}

TEST(EasyTypeTest, MatchedLerpTypeGivesTForLinerAndUnknownValues) {
    // -1 and 16 must stay outside the named LerpType values for this test to mean anything.
    for (const LerpType type :
         {LerpType::Liner, static_cast<LerpType>(-1), static_cast<LerpType>(16)}) {
        for (const float t : Sweep()) {
            // t comes back unclamped, so -0.25 stays -0.25.
            EXPECT_EQ(EasyType::MatchedLerpType(type, t), t)
                << "type " << static_cast<int>(type) << " at t = " << t;
        }
    }
}

}  // namespace
}  // namespace brimtol
