/*
 * Turns a report's per-place rates into a fixed 501 by 241 picture. RateSeriesOf picks the speed
 * test's windows or the deep test's paces and drops any series with nothing measured. PlotTop
 * finds the highest finite rate, which scales every point. PlotRates draws the frame and the
 * quarter grid, then each series as dots joined by lines, breaking a line wherever a rate is
 * missing or not finite.
 */
#include "hosts/cli/cli_speed_plot.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/hdd_graph_static.h"

namespace corvane::cli {
namespace {

// The window's curve colours where the settings name none: yellow and green.
constexpr Colour kFirstColour = Rgb(255, 255, 0);
constexpr Colour kSecondColour = Rgb(0, 255, 0);

// Every speed window holds a measured rate, so each value is wrapped as present.
std::vector<std::optional<double>> AllMeasured(const std::vector<double>& rates) {
    return {rates.begin(), rates.end()};
}

bool AnyMeasured(const RateSeries& s) {
    return std::any_of(s.rates.begin(), s.rates.end(), [](const auto& r) { return r.has_value(); });
}

} // namespace

// A report holding both a speed and a deep result plots only the speed windows, because of the
// else-if.
std::vector<RateSeries> RateSeriesOf(const DriveReport& report) {
    std::vector<RateSeries> series;
    if (report.speed) {
        series.push_back({"write", kFirstColour, AllMeasured(report.speed->write.windowRates)});
        series.push_back({"read", kSecondColour, AllMeasured(report.speed->read.windowRates)});
    } else if (report.deep) {
        series.push_back({"write", kFirstColour, report.deep->writePace.Rates()});
        series.push_back({"verify", kSecondColour, report.deep->verifyPace.Rates()});
    }
    // A series with no measured rate would draw nothing. Removing it lets an empty vector mean
    // "nothing to plot".
    std::erase_if(series, [](const RateSeries& s) { return !AnyMeasured(s); });
    return series;
}

// Non-finite rates are skipped so they cannot set the scale. No series, or only zero rates, gives
// 0.
double PlotTop(const std::vector<RateSeries>& series) {
    double top = 0;
    for (const RateSeries& s : series)
        for (const std::optional<double>& r : s.rates)
            if (r && std::isfinite(*r))
                top = std::max(top, *r);
    return top;
}

SoftwareCanvas PlotRates(const std::vector<RateSeries>& series) {
    const Colour frame = CHddGraphStatic::kDefaultFrameColour;
    const Colour fine = CHddGraphStatic::HalfStrength(frame);
    SoftwareCanvas canvas(kPlotWidth, kPlotHeight, CHddGraphStatic::kDefaultBackgroundColour);
    const int right = kPlotWidth - 1;
    const int bottom = kPlotHeight - 1;
    // q runs from 1 to 3. With bottom 240 the grid rows are 60, 120 and 180.
    for (int q = 1; q < 4; ++q) {
        const int y = bottom * q / 4;
        canvas.Line({0, y}, {right, y}, fine);
    }
    canvas.Line({0, 0}, {right, 0}, frame);
    canvas.Line({right, 0}, {right, bottom}, frame);
    canvas.Line({right, bottom}, {0, bottom}, frame);
    canvas.Line({0, bottom}, {0, 0}, frame);

    const double top = PlotTop(series);
    // With no rate above zero only the frame and grid are drawn; this return also keeps the
    // division by top below from dividing by zero.
    if (top <= 0)
        return canvas;
    // Points from row 2 to row bottom-2, so that each point's dot stays inside the frame.
    const int inner = bottom - 4;
    for (const RateSeries& s : series) {
        const std::size_t n = s.rates.size();
        std::optional<Point> previous;
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<double>& r = s.rates[i];
            if (!r || !std::isfinite(*r)) {
                previous.reset();
                continue;
            }
            // Each place at the middle of its share of the width.
            const int x =
                1 + static_cast<int>((2 * i + 1) * static_cast<std::size_t>(right - 2) / (2 * n));
            const int y = bottom - 2 - static_cast<int>(std::lround(*r / top * inner));
            // The clamp keeps a negative or rounded-out rate on the drawable rows.
            const Point p{x, std::clamp(y, 2, bottom - 2)};
            if (previous)
                canvas.Line(*previous, p, s.colour);
            // The point itself, which a line leaves out at its end.
            canvas.FillRect({p.x - 1, p.y - 1, p.x + 2, p.y + 2}, s.colour);
            previous = p;
        }
    }
    return canvas;
}

} // namespace corvane::cli
