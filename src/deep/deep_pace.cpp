/*
 * Pass timings are gathered by the hundredth of the drive. Took adds each transfer's bytes and
 * seconds to one part and keeps the longest transfer. Rates turns the parts into bytes per second,
 * and Measured, Slowest and SlowDownPart work from that list. FirstSlowDown and PercentileOf need
 * no state of their own.
 */
#include "deep/deep_pace.h"

#include <algorithm>
#include <cmath>

namespace corvane::deep {
void PassPace::Took(std::uint64_t driveBytes, std::uint64_t offset, std::uint64_t bytes,
                    double seconds) {
    if (driveBytes == 0 || bytes == 0)
        return;
    // A transfer that spans two hundredths counts in the one it starts in.
    const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(
        offset / (driveBytes / kParts + (driveBytes % kParts != 0)), kParts - 1));
    parts_[part].bytes += bytes;
    parts_[part].seconds += seconds;
    // The comparison is strict, so among equal times the earliest transfer is kept.
    if (!longest_ || seconds > longest_->seconds)
        longest_ = PaceTransfer{offset, bytes, seconds};
}

std::vector<std::optional<double>> PassPace::Rates() const {
    std::vector<std::optional<double>> rates;
    for (const Part& p : parts_)
        rates.push_back(p.bytes == 0 ? std::nullopt
                                     : std::optional<double>(static_cast<double>(p.bytes) /
                                                             std::max(p.seconds, 1e-9)));
    return rates;
}

std::vector<double> PassPace::Measured() const {
    std::vector<double> measured;
    for (const std::optional<double>& r : Rates())
        if (r)
            measured.push_back(*r);
    return measured;
}

std::optional<std::pair<int, double>> PassPace::Slowest() const {
    std::optional<std::pair<int, double>> slowest;
    const std::vector<std::optional<double>> rates = Rates();
    // The comparison is strict, so among equal rates the lowest index wins.
    for (int i = 0; i < kParts; ++i)
        if (rates[i] && (!slowest || *rates[i] < slowest->second))
            slowest = std::pair{i, *rates[i]};
    return slowest;
}

std::optional<int> PassPace::SlowDownPart() const {
    std::vector<int> parts;
    std::vector<double> measured;
    const std::vector<std::optional<double>> rates = Rates();
    for (int i = 0; i < kParts; ++i)
        if (rates[i]) {
            parts.push_back(i);
            measured.push_back(*rates[i]);
        }
    const std::optional<std::size_t> k = FirstSlowDown(measured);
    if (!k)
        return std::nullopt;
    // k indexes only the measured parts; parts maps it back to its hundredth.
    return parts[*k];
}

std::optional<std::size_t> FirstSlowDown(const std::vector<double>& rates) {
    // Starts at 1 so there is always at least one rate before it to take a median of.
    for (std::size_t k = 1; k < rates.size(); ++k) {
        const double slow =
            kSlowShare * PercentileOf(std::vector<double>(rates.begin(), rates.begin() + k), 50);
        if (rates[k] >= slow)
            continue;
        // A stall slows one part among fast ones; a slow-down keeps nine in ten of the parts
        // after it slow.
        const auto slowAfter = std::count_if(rates.begin() + static_cast<std::ptrdiff_t>(k),
                                             rates.end(), [slow](double r) { return r < slow; });
        // rates[k] itself is counted. For 100, 100, 40, 40, 40: at k = 2 the median is 100, so
        // slow is 50, and all 3 from k on are below it. 3 >= 2.7, so the result is 2. For 100,
        // 100, 40, 100, 100 only 1 is slow, so no slow-down is found.
        if (static_cast<double>(slowAfter) >= kStaysSlow * static_cast<double>(rates.size() - k))
            return k;
    }
    return std::nullopt;
}

double PercentileOf(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least p percent of the values at or below it.
    const auto rank =
        static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

} // namespace corvane::deep
