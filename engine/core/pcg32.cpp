/*
 * Advances a 64-bit linear congruential state and scrambles the old state into 32 bits; every
 * float or int draw goes through Next(), and Bounded() may call it repeatedly.
 */
#include "engine/core/pcg32.h"

#include <algorithm>

namespace engine {

namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

}  // namespace

void Pcg32::Seed(std::uint64_t seed) {
    // Clearing the state first makes the sequence depend on the seed alone, not on earlier draws.
    state_ = 0;
    Next();
    state_ += seed;
    Next();
}

std::uint32_t Pcg32::Next() {
    const std::uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    // The mask turns a left shift of 32, undefined when rotation is 0, into 0.
    return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
}

std::uint32_t Pcg32::Bounded(std::uint32_t span) {
    std::uint64_t product = std::uint64_t{Next()} * span;
    auto low = static_cast<std::uint32_t>(product);
    if (low < span) {
        // This is 2^32 mod span, 4 for a span of 6; redrawing below it leaves every result equally
        // likely.
        const std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            product = std::uint64_t{Next()} * span;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<std::uint32_t>(product >> 32);
}

float Pcg32::Value() {
    // 24 random bits over 2^24 - 1: 0 and 1 are both reachable, exactly.
    return static_cast<float>(Next() >> 8) / 16777215.0f;
}

float Pcg32::Range(float a, float b) {
    const float result = a + (b - a) * Value();
    // Rounding may carry the sum past a bound.
    return std::clamp(result, std::min(a, b), std::max(a, b));
}

int Pcg32::Range(int a, int b) {
    if (a == b) {
        return a;
    }
    if (a < b) {
        const auto span = static_cast<std::uint32_t>(std::int64_t{b} - a);
        return static_cast<int>(std::int64_t{a} + Bounded(span));
    }
    // Range(5, 2) has span 3 and gives 3, 4 or 5.
    const auto span = static_cast<std::uint32_t>(std::int64_t{a} - b);
    return static_cast<int>(std::int64_t{b} + 1 + Bounded(span));
}

}  // namespace engine
