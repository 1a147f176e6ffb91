/*
 * Reduces a set of numbers to single figures and turns a figure into text. An empty set gives NaN,
 * which Figure prints as a dash, so a caller can pass the result straight on without checking for
 * runs first.
 */
#include "tools/run_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <vector>

namespace brimtol {

namespace {
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
}  // namespace

double Mean(std::span<const double> values) {
    if (values.empty()) {
        return kNone;
    }
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

double Percentile90(std::span<const double> values) {
    if (values.empty()) {
        return kNone;
    }
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    // Whole-number arithmetic, so ten values give the ninth exactly.
    const std::size_t rank = (sorted.size() * 9 + 9) / 10;
    // The rank counts from 1 and is nine tenths of the size rounded up: 10 values give 9, 11 give
    // 10 and 1 gives 1, so the index never drops below 0.
    return sorted[rank - 1];
}

double Median(std::span<const double> values) {
    if (values.empty()) {
        return kNone;
    }
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    // Four values give index 1, so the result is one of the values and not an average.
    return sorted[(sorted.size() - 1) / 2];
}

double Largest(std::span<const double> values) {
    if (values.empty()) {
        return kNone;
    }
    return *std::max_element(values.begin(), values.end());
}

double Percent(int count, int runs) {
    return runs > 0 ? 100.0 * count / runs : kNone;
}

std::string Figure(double value, int decimals) {
    if (std::isnan(value)) {
        return "-";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace brimtol
