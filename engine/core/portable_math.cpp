#include "engine/core/portable_math.h"

#include <array>
#include <cmath>
#include <limits>

namespace engine::portable {

namespace {

// pi / 2 in three parts of 33, 33 and 53 bits: k times either of the first two is exact for
// |k| < 2^20, so x - k pi/2 keeps its precision (Cody and Waite's reduction).
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kSixthPi = 0x1.0c152382d7366p-1;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kSqrt3 = 0x1.bb67ae8584caap+0;
// tan(pi / 12) = 2 - sqrt 3.
constexpr double kTanTwelfthPi = 0x1.126145e9ecd56p-2;

constexpr double Factorial(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i) {
        f *= i;
    }
    return f;
}

// Taylor coefficients: (-1)^k / (2k + 1)! for sine, (-1)^k / (2k)! for cosine, from k = 1.
// Over |r| <= pi / 4 the first term left out is below half a unit in the last place.
constexpr std::array<double, 7> kSinTerms = [] {
    std::array<double, 7> terms{};
    for (int k = 1; k <= 7; ++k) {
        terms[static_cast<std::size_t>(k - 1)] = (k % 2 == 0 ? 1.0 : -1.0) / Factorial(2 * k + 1);
    }
    return terms;
}();
constexpr std::array<double, 8> kCosTerms = [] {
    std::array<double, 8> terms{};
    for (int k = 1; k <= 8; ++k) {
        terms[static_cast<std::size_t>(k - 1)] = (k % 2 == 0 ? 1.0 : -1.0) / Factorial(2 * k);
    }
    return terms;
}();
// (-1)^k / (2k + 1) from k = 1, for atan over |t| <= tan(pi / 12).
constexpr std::array<double, 14> kAtanTerms = [] {
    std::array<double, 14> terms{};
    for (int k = 1; k <= 14; ++k) {
        terms[static_cast<std::size_t>(k - 1)] = (k % 2 == 0 ? 1.0 : -1.0) / (2 * k + 1);
    }
    return terms;
}();

// sum of terms[i] * u^(i + 1), by Horner's rule.
template <std::size_t N>
double Series(const std::array<double, N>& terms, double u) {
    double sum = 0.0;
    for (std::size_t i = N; i-- > 0;) {
        sum = (sum + terms[i]) * u;
    }
    return sum;
}

double SinNear(double r) {
    // A zero is its own sine, sign included.
    return r == 0.0 ? r : r + r * Series(kSinTerms, r * r);
}

double CosNear(double r) {
    return 1.0 + Series(kCosTerms, r * r);
}

// x = k pi/2 + r with |r| <= pi/4 (a little more for huge x, where precision runs out anyway);
// returns r and k mod 4.
double Reduce(double x, int& quadrant) {
    const double k = std::nearbyint(x * kTwoOverPi);
    if (k == 0.0) {
        // Already in range; returned as it is, so -0 keeps its sign.
        quadrant = 0;
        return x;
    }
    quadrant = static_cast<int>(std::fmod(k, 4.0));
    if (quadrant < 0) {
        quadrant += 4;
    }
    return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

// atan of 0 <= a <= 1.
double AtanUpToOne(double a) {
    if (a <= kTanTwelfthPi) {
        return a + a * Series(kAtanTerms, a * a);
    }
    // atan a = pi/6 + atan t, t = (a sqrt3 - 1) / (a + sqrt3), |t| <= tan(pi/12).
    const double t = (a * kSqrt3 - 1.0) / (a + kSqrt3);
    return kSixthPi + (t + t * Series(kAtanTerms, t * t));
}

// atan of a >= 0 (infinity included).
double AtanOfPositive(double a) {
    return a <= 1.0 ? AtanUpToOne(a) : kHalfPi - AtanUpToOne(1.0 / a);
}

}  // namespace

double Sin(double x) {
    if (!std::isfinite(x)) {
        return x - x;
    }
    int quadrant = 0;
    const double r = Reduce(x, quadrant);
    switch (quadrant) {
        case 0:
            return SinNear(r);
        case 1:
            return CosNear(r);
        case 2:
            return -SinNear(r);
        default:
            return -CosNear(r);
    }
}

double Cos(double x) {
    if (!std::isfinite(x)) {
        return x - x;
    }
    int quadrant = 0;
    const double r = Reduce(x, quadrant);
    switch (quadrant) {
        case 0:
            return CosNear(r);
        case 1:
            return -SinNear(r);
        case 2:
            return -CosNear(r);
        default:
            return SinNear(r);
    }
}

double Atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) {
        return x + y;
    }
    if (y == 0.0) {
        return std::signbit(x) ? std::copysign(kPi, y) : y;
    }
    if (x == 0.0) {
        return std::copysign(kHalfPi, y);
    }
    if (std::isinf(x)) {
        if (std::isinf(y)) {
            return std::copysign(x > 0.0 ? kQuarterPi : 3.0 * kQuarterPi, y);
        }
        return x > 0.0 ? std::copysign(0.0, y) : std::copysign(kPi, y);
    }
    if (std::isinf(y)) {
        return std::copysign(kHalfPi, y);
    }
    const double angle = AtanOfPositive(std::abs(y / x));
    return std::copysign(x > 0.0 ? angle : kPi - angle, y);
}

double Asin(double x) {
    if (!(std::abs(x) <= 1.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return Atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

}  // namespace engine::portable
