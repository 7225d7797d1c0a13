#include "speed/speed_result.h"

#include <algorithm>
#include <cmath>

namespace corvane::speed {

const char* SpeedVerdictName(SpeedVerdict verdict) {
    switch (verdict) {
    case SpeedVerdict::Measured:
        return "measured";
    case SpeedVerdict::IoError:
        return "io-error";
    case SpeedVerdict::Stopped:
        return "stopped";
    case SpeedVerdict::Refused:
        break;
    }
    return "refused";
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least p percent of the values at or below it.
    const auto rank =
        static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void DirectionFigures::Summarise() {
    median = Percentile(windowRates, 50);
    percentile5 = Percentile(windowRates, 5);
    minimum = windowRates.empty() ? 0 : *std::min_element(windowRates.begin(), windowRates.end());
}

} // namespace corvane::speed
