#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::deep {

// One transfer and the time it took.
struct PaceTransfer {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    double seconds = 0;
};

// The rate of a pass as it goes, by each hundredth of the drive: the bytes moved there and the
// device's time for them, the longest single transfer, and from these the slowest hundredth and
// where the drive drops to a crawl. Kept for the session that measured it: a resumed run
// measures the rest.
class PassPace {
public:
    static constexpr int kParts = 100;

    // A transfer of bytes at offset of a drive of driveBytes took seconds.
    void Took(std::uint64_t driveBytes, std::uint64_t offset, std::uint64_t bytes, double seconds);

    // Bytes a second of each hundredth, in order; nullopt for one not measured.
    std::vector<std::optional<double>> Rates() const;
    std::optional<PaceTransfer> Longest() const { return longest_; }
    // The slowest hundredth measured (its index) and its rate.
    std::optional<std::pair<int, double>> Slowest() const;
    // The rates measured, in order, without the hundredths not measured.
    std::vector<double> Measured() const;
    // The first hundredth of a slow-down (FirstSlowDown over the hundredths measured).
    std::optional<int> SlowDownPart() const;
    bool Empty() const { return !longest_; }

private:
    struct Part {
        std::uint64_t bytes = 0;
        double seconds = 0;
    };
    std::vector<Part> parts_ = std::vector<Part>(kParts);
    std::optional<PaceTransfer> longest_;
};

// A part of a drive slower than this share of the median before it is slow.
inline constexpr double kSlowShare = 0.5;

// The share of the parts from a slow-down on that are slow.
inline constexpr double kStaysSlow = 0.9;

// The first of rates (in the order they were taken over a drive) that is slower than half the
// median of those before it, with nine in ten of it and all after it as slow: where a drive
// drops to a crawl and stays there. A stall among fast parts is not one.
std::optional<std::size_t> FirstSlowDown(const std::vector<double>& rates);

// The value at the pth percentile of values by nearest rank (p from 0 to 100); 0 when empty.
double PercentileOf(std::vector<double> values, double p);

} // namespace corvane::deep
