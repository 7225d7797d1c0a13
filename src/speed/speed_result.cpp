/*
 * Names a speed test's verdict and reduces one direction's window rates to their median, 5th
 * percentile and minimum, taking percentiles with the deep test's routine.
 */
#include "speed/speed_result.h"

#include <algorithm>

#include "deep/deep_pace.h"

namespace corvane::speed {

const char* SpeedVerdictName(SpeedVerdict verdict) {
    switch (verdict) {
    case SpeedVerdict::Measured:
        return "measured";
    case SpeedVerdict::IoError:
        return "io-error";
    case SpeedVerdict::Stopped:
        return "stopped";
    case SpeedVerdict::Unmeasurable:
        return "unmeasurable";
    case SpeedVerdict::Refused:
        break;
    }
    // Refused and any value outside the listed cases both end here.
    return "refused";
}

double Percentile(std::vector<double> values, double p) {
    return deep::PercentileOf(std::move(values), p);
}

void DirectionFigures::Summarise() {
    median = Percentile(windowRates, 50);
    percentile5 = Percentile(windowRates, 5);
    minimum = windowRates.empty() ? 0 : *std::min_element(windowRates.begin(), windowRates.end());
}

} // namespace corvane::speed
