#pragma once

#include <span>
#include <string>

// The figures the level report gives of a set of runs. Figures of no runs at all are NaN, which
// the report shows as a dash and leaves out of its charts.

namespace brimtol {

double Mean(std::span<const double> values);
// Nearest rank: the smallest value that at least 90% of the values do not exceed.
double Percentile90(std::span<const double> values);
// The middle value (of an even count, the lower of the two middle ones).
double Median(std::span<const double> values);
double Largest(std::span<const double> values);
// `count` of `runs` in per cent.
double Percent(int count, int runs);
// `value` with `decimals` decimals, or "-" for NaN.
std::string Figure(double value, int decimals);

}  // namespace brimtol
