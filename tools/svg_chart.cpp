/*
 * Builds the SVG text of a line chart by appending elements to one string. Svg derives both scales
 * from all the series first and hands them to the drawing methods, so ticks, grid lines and data
 * points share one mapping from values to drawing units, done by Place. The order of the calls is
 * also the painting order, since later SVG elements cover earlier ones: axes and grid, then the
 * legend, then the series.
 */
#include "tools/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tools/html_text.h"

namespace brimtol {

namespace {

// Sizes in viewBox units. The plot area lies between kLeft and kRight and between kTop and
// kBottom; the margins around it hold the title, legend, tick labels and axis labels.
constexpr double kWidth = 600.0;
constexpr double kHeight = 320.0;
constexpr double kLeft = 64.0;
constexpr double kRight = 584.0;
constexpr double kTop = 56.0;
constexpr double kBottom = 268.0;
constexpr int kMostTicks = 8;

// `format` must take exactly one double. Text beyond 63 characters is cut off.
std::string Number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A step of 1, 2 or 5 times a power of ten that cuts `span` into at most kMostTicks parts.
double NiceStep(double span) {
    // The logarithm needs a span above zero, which NiceScale provides. A span of 30 gives rough
    // 3.75 and power 1, so 5 is the first factor that is large enough.
    const double rough = span / kMostTicks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough) {
            return factor * power;
        }
    }
    // Factor 10 normally fits at the latest; this return covers rounding in the logarithm or the
    // power.
    return 10.0 * power;
}

// Linear mapping of [low, high] onto [from, to]. `from` may be the larger one, as for y, where SVG
// counts downwards. `low` and `high` must differ, or this divides by zero.
double Place(double value, double low, double high, double from, double to) {
    return from + (value - low) / (high - low) * (to - from);
}

}  // namespace

// Whole steps around [low, high]; an empty span is widened so the axis still has length.
SvgChart::Scale SvgChart::NiceScale(double low, double high) {
    // A single value of 5 becomes 4 to 6, which gives a step of 0.5.
    if (!(high > low)) {
        low -= 1.0;
        high += 1.0;
    }
    Scale scale;
    scale.step = NiceStep(high - low);
    // Both ends move outwards to whole steps, which can add a part beyond kMostTicks: 3 to 19 has
    // step 2 and becomes 2 to 20, nine parts.
    scale.low = std::floor(low / scale.step) * scale.step;
    scale.high = std::ceil(high / scale.step) * scale.step;
    return scale;
}

SvgChart::SvgChart(std::string title, std::string xLabel, std::string yLabel)
    : title_(std::move(title)), xLabel_(std::move(xLabel)), yLabel_(std::move(yLabel)) {}

SvgChart::Scale SvgChart::XScale() const {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const Series& series : series_) {
        for (const Point& point : series.points) {
            low = std::min(low, point.x);
            high = std::max(high, point.x);
        }
    }
    // Still infinite when there are no points; NiceScale then widens 0 to -1 to 1.
    if (!std::isfinite(low)) {
        low = high = 0.0;
    }
    Scale scale = NiceScale(low, high);
    // Levels 3 to 5 would get a step of 0.5, so with a least step of 1 the scale is laid out again
    // in whole levels. The max keeps the axis from having no length: level 4 alone gives 4 to 5.
    if (scale.step < xStepAtLeast_) {
        scale = {std::floor(low / xStepAtLeast_) * xStepAtLeast_,
                 std::max(std::ceil(high / xStepAtLeast_) * xStepAtLeast_, low + xStepAtLeast_),
                 xStepAtLeast_};
    }
    return scale;
}

SvgChart::Scale SvgChart::YScale() const {
    double high = 0.0;
    for (const Series& series : series_) {
        for (const Point& point : series.points) {
            // Gaps must not reach the scale; a single infinite value would make every position on
            // it useless.
            if (std::isfinite(point.y)) {
                high = std::max(high, point.y);
            }
        }
    }
    // A top that was set is rounded up to a whole step as well: 90 gives step 20 and an axis up to
    // 100.
    return NiceScale(0.0, yTop_.value_or(high));
}

void SvgChart::DrawAxes(std::string& svg, const Scale& x, const Scale& y) const {
    svg += "<g class=\"axes\" font-size=\"11\" fill=\"#444\">\n";
    // Adding the step repeatedly gathers rounding errors, so a millionth of a step is allowed for;
    // otherwise the last tick could be lost.
    for (double tick = x.low; tick <= x.high + x.step * 1e-6; tick += x.step) {
        const double at = Place(tick, x.low, x.high, kLeft, kRight);
        svg += "<line x1=\"" + Number("%.1f", at) + "\" y1=\"" + Number("%.1f", kBottom) +
               "\" x2=\"" + Number("%.1f", at) + "\" y2=\"" + Number("%.1f", kBottom + 4) +
               "\" stroke=\"#444\"/>";
        svg += "<text x=\"" + Number("%.1f", at) + "\" y=\"" + Number("%.1f", kBottom + 17) +
               "\" text-anchor=\"middle\">" + Number("%g", tick) + "</text>\n";
    }
    // Each y tick is a grid line across the whole plot area. Place runs from kBottom to kTop so
    // that larger values sit higher.
    for (double tick = y.low; tick <= y.high + y.step * 1e-6; tick += y.step) {
        const double at = Place(tick, y.low, y.high, kBottom, kTop);
        svg += "<line x1=\"" + Number("%.1f", kLeft) + "\" y1=\"" + Number("%.1f", at) +
               "\" x2=\"" + Number("%.1f", kRight) + "\" y2=\"" + Number("%.1f", at) +
               "\" stroke=\"#e4e4e4\"/>";
        svg += "<text x=\"" + Number("%.1f", kLeft - 6) + "\" y=\"" + Number("%.1f", at + 4) +
               "\" text-anchor=\"end\">" + Number("%g", tick) + "</text>\n";
    }
    // The axis lines follow the grid so that its pale line at the bottom does not cover the x
    // axis.
    svg += "<line x1=\"" + Number("%.1f", kLeft) + "\" y1=\"" + Number("%.1f", kBottom) +
           "\" x2=\"" + Number("%.1f", kRight) + "\" y2=\"" + Number("%.1f", kBottom) +
           "\" stroke=\"#444\"/>\n";
    svg += "<line x1=\"" + Number("%.1f", kLeft) + "\" y1=\"" + Number("%.1f", kTop) + "\" x2=\"" +
           Number("%.1f", kLeft) + "\" y2=\"" + Number("%.1f", kBottom) + "\" stroke=\"#444\"/>\n";
    svg += "<text class=\"x-label\" x=\"" + Number("%.1f", (kLeft + kRight) / 2) + "\" y=\"" +
           Number("%.1f", kHeight - 16) + "\" text-anchor=\"middle\" font-size=\"12\">" +
           EscapeHtml(xLabel_) + "</text>\n";
    const std::string middle = Number("%.1f", (kTop + kBottom) / 2);
    // The rotation turns about the text's own anchor, so the label reads upwards and stays centred
    // on the axis.
    svg += "<text class=\"y-label\" x=\"16\" y=\"" + middle + "\" transform=\"rotate(-90 16 " +
           middle + ")\" text-anchor=\"middle\" font-size=\"12\">" + EscapeHtml(yLabel_) +
           "</text>\n";
    svg += "</g>\n";
}

void SvgChart::DrawLegend(std::string& svg) const {
    double at = kLeft;
    for (const Series& series : series_) {
        const std::string colour = EscapeHtml(series.colour);
        svg += "<line x1=\"" + Number("%.1f", at) + "\" y1=\"38\" x2=\"" + Number("%.1f", at + 18) +
               "\" y2=\"38\" stroke=\"" + colour + "\" stroke-width=\"2.5\"/>";
        svg += "<text x=\"" + Number("%.1f", at + 24) + "\" y=\"42\" font-size=\"12\">" +
               EscapeHtml(series.name) + "</text>\n";
        // The width of the text is not known here, so it is estimated at 7 units per byte: a name
        // of 7 letters moves the next entry by 34 + 49 = 83. Characters of several UTF-8 bytes get
        // more room than they need.
        at += 34.0 + 7.0 * static_cast<double>(series.name.size());
    }
}

void SvgChart::DrawSeries(std::string& svg, const Series& series, const Scale& x,
                          const Scale& y) const {
    const std::string colour = EscapeHtml(series.colour);
    std::string line;
    // Writes out the stretch of line gathered so far and starts anew. The check avoids empty
    // polylines when a series begins with a gap or has several in a row.
    const auto endLine = [&] {
        if (!line.empty()) {
            svg += "<polyline fill=\"none\" stroke=\"" + colour +
                   "\" stroke-width=\"2\" points=\"" + line + "\"/>\n";
            line.clear();
        }
    };
    std::string markers;
    for (const Point& point : series.points) {
        if (!std::isfinite(point.y)) {
            // Points at 1, 2, a gap and 4 give a line from 1 to 2 and just a marker at 4.
            endLine();
            continue;
        }
        const std::string px = Number("%.1f", Place(point.x, x.low, x.high, kLeft, kRight));
        const std::string py = Number("%.1f", Place(point.y, y.low, y.high, kBottom, kTop));
        line += (line.empty() ? "" : " ") + px + "," + py;
        markers += "<circle cx=\"" + px + "\" cy=\"" + py + "\" r=\"3\" fill=\"" + colour +
                   "\"><title>" + EscapeHtml(series.name) + " at " + Number("%g", point.x) + ": " +
                   Number("%.4g", point.y) + "</title></circle>\n";
    }
    endLine();
    // The markers are held back until all stretches of the line are written, so that they lie on
    // top of it.
    svg += markers;
}

std::string SvgChart::Svg() const {
    const Scale x = XScale();
    const Scale y = YScale();
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                      Number("%g", kWidth) + " " + Number("%g", kHeight) + "\" width=\"" +
                      Number("%g", kWidth) + "\" height=\"" + Number("%g", kHeight) +
                      "\" role=\"img\" font-family=\"sans-serif\">\n";
    svg += "<title>" + EscapeHtml(title_) + "</title>\n";
    svg += "<text x=\"" + Number("%.1f", kLeft) +
           "\" y=\"20\" font-size=\"14\" font-weight=\"bold\">" + EscapeHtml(title_) + "</text>\n";
    DrawAxes(svg, x, y);
    DrawLegend(svg);
    for (const Series& series : series_) {
        DrawSeries(svg, series, x, y);
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace brimtol
