#pragma once
// The pace of a run as a picture: each direction's rate over the drive, in the colours the
// window gives its speed curves.
#include <optional>
#include <string>
#include <vector>

#include "canvas/software_canvas.h"
#include "hosts/cli/cli_report.h"

namespace corvane::cli {

struct RateSeries {
    std::string name;  // "write", "read", "verify"
    Colour colour = 0; // of its line
    // Bytes a second, in the order of the places over the drive; nullopt where not measured.
    std::vector<std::optional<double>> rates;
};

// The series a report has to plot: a speed test's windows, a deep test's hundredths. Empty for
// other modes and for runs that measured nothing.
std::vector<RateSeries> RateSeriesOf(const DriveReport& report);

// The highest rate of the series (0 when none is measured): the top of the plot.
double PlotTop(const std::vector<RateSeries>& series);

inline constexpr int kPlotWidth = 501;
inline constexpr int kPlotHeight = 241;

// The series drawn over the width of the plot, from 0 near the bottom to PlotTop near the top,
// on the map's black with its grey frame and a grid line at each quarter. A gap in a series
// breaks its line.
SoftwareCanvas PlotRates(const std::vector<RateSeries>& series);

} // namespace corvane::cli
