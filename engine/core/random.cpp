/*
 * Steps a 64-bit state, kept in the current game context, and scrambles it into 32-bit numbers.
 * Floats and bounded integers are both derived from NextUInt, so they share one sequence. An extra
 * or missing draw anywhere shifts every later result for the same seed.
 */
#include "engine/core/random.h"

#include <algorithm>

#include "engine/core/game_context.h"

namespace engine {

namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

struct Generator {
    std::uint64_t state = 0x853c49e6748fea9bULL;
};

std::uint64_t& State() {
    return GameContext::Current().State<Generator>().state;
}

// A uniform integer in [0, span) without modulo bias (Lemire's method).
std::uint32_t Bounded(std::uint32_t span) {
    std::uint64_t product = std::uint64_t{Random::NextUInt()} * span;
    auto low = static_cast<std::uint32_t>(product);
    if (low < span) {
        // This is 2^32 mod span, always below span, so the outer test usually spares the division.
        // For span 6 it is 4: low values 0 to 3 are redrawn, which leaves each result equally many
        // products.
        const std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            product = std::uint64_t{Random::NextUInt()} * span;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<std::uint32_t>(product >> 32);
}

}  // namespace

void Random::InitState(std::uint64_t seed) {
    State() = 0;
    NextUInt();
    State() += seed;
    NextUInt();
}

std::uint32_t Random::NextUInt() {
    std::uint64_t& state = State();
    const std::uint64_t old = state;
    state = old * kMultiplier + kIncrement;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    // The mask turns a left shift by 32, undefined for a 32-bit value, into 0 when rotation is 0.
    return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
}

float Random::value() {
    // 24 random bits over 2^24 - 1: 0 and 1 are both reachable, exactly.
    return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float Random::Range(float a, float b) {
    const float result = a + (b - a) * value();
    // Rounding in the line above can land just outside the bounds.
    return std::clamp(result, std::min(a, b), std::max(a, b));
}

int Random::Range(int a, int b) {
    // Equal bounds use up no draw.
    if (a == b) {
        return a;
    }
    if (a < b) {
        // Subtracted in 64 bits, since b - a can exceed the range of int.
        const auto span = static_cast<std::uint32_t>(std::int64_t{b} - a);
        return static_cast<int>(std::int64_t{a} + Bounded(span));
    }
    const auto span = static_cast<std::uint32_t>(std::int64_t{a} - b);
    // Range(5, 2) has span 3 and gives 2 + 1 + (0 to 2), so 3 to 5.
    return static_cast<int>(std::int64_t{b} + 1 + Bounded(span));
}

}  // namespace engine
