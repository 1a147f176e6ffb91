#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brimtol {

// A line chart as one self-contained SVG element: axes with ticks and labels, a legend, and
// per series a polyline through its points with a marker at each. A point without a value (NaN)
// breaks its line. All text is escaped, so names may hold any characters.
class SvgChart {
  public:
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };
    struct Series {
        std::string name;
        // A CSS colour, "#RRGGBB".
        std::string colour;
        std::vector<Point> points;
    };

    SvgChart(std::string title, std::string xLabel, std::string yLabel);

    // The y axis runs from 0 to `top`; by default to a round number above the data.
    void SetYTop(double top) { yTop_ = top; }
    // Ticks on the x axis at least `step` apart, e.g. 1 for level numbers.
    void SetXStepAtLeast(double step) { xStepAtLeast_ = step; }
    void Add(Series series) { series_.push_back(std::move(series)); }

    std::string Svg() const;

  private:
    struct Scale {
        double low = 0.0;
        double high = 1.0;
        double step = 1.0;
    };

    static Scale NiceScale(double low, double high);
    Scale XScale() const;
    Scale YScale() const;
    void DrawAxes(std::string& svg, const Scale& x, const Scale& y) const;
    void DrawLegend(std::string& svg) const;
    void DrawSeries(std::string& svg, const Series& series, const Scale& x, const Scale& y) const;

    std::string title_;
    std::string xLabel_;
    std::string yLabel_;
    std::optional<double> yTop_;
    double xStepAtLeast_ = 0.0;
    std::vector<Series> series_;
};

}  // namespace brimtol
