#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::speed {

// How a speed test ended.
enum class SpeedVerdict {
    Measured, // every figure taken
    IoError,  // a transfer failed: the figures up to it are kept
    Stopped,  // stopped by the user
    Refused,  // the drive cannot be measured (too small, odd sectors, no memory)
    // Every transfer ran, but faster than any drive moves data (or in no time the clock could
    // see): a memory-backed device, or a clock that does not run. No figure is claimed.
    Unmeasurable,
};

// Faster than this (bytes a second, sequential) or these (random transfers a second) no drive
// that plugs into a card slot or a USB port goes: a result past it was not timed.
inline constexpr double kMaxCredibleRate = 100e9;
inline constexpr double kMaxCredibleIops = 10e6;

// "measured", "io-error", "stopped", "refused", "unmeasurable".
const char* SpeedVerdictName(SpeedVerdict verdict);

// One transfer and the time it took.
struct TimedTransfer {
    std::uint64_t offset = 0;
    std::uint32_t bytes = 0;
    double seconds = 0;
};

// Where a direction dropped to a crawl: the first window slower than half the median of the
// windows before it, with every later window's median as slow.
struct SlowDown {
    // The first place found slow, within one window of where the slow part starts (for a drive
    // slow by position), and the bytes this direction had moved in the test before the first
    // slow window of the even pass (for a drive slow once it has moved that much).
    std::uint64_t offset = 0;
    std::uint64_t movedBefore = 0;
    double rateBefore = 0; // the medians, bytes a second
    double rateAfter = 0;
};

// The figures of one direction (reads or writes). Rates are bytes a second.
struct DirectionFigures {
    // The rate of each window of the even pass, in the order of the places.
    std::vector<double> windowRates;
    double median = 0;
    double percentile5 = 0;
    double minimum = 0;
    // The longest single transfer of any kind in this direction: a stall shows here.
    std::optional<TimedTransfer> longest;
    // Random transfers of the random block at queue depth 1, over randomSeconds.
    std::uint64_t randomOps = 0;
    double randomSeconds = 0;
    std::optional<SlowDown> slowDown;

    // Random transfers that took no measurable time (a drive with no pace) count at a
    // nanosecond.
    double Iops() const {
        return randomOps == 0 ? 0 : static_cast<double>(randomOps) / std::max(randomSeconds, 1e-9);
    }
    // Fills median, percentile5 and minimum from windowRates.
    void Summarise();
};

struct SpeedResult {
    SpeedVerdict verdict = SpeedVerdict::Refused;
    std::string detail; // why it was refused or where it failed
    std::uint64_t driveBytes = 0;
    std::uint32_t sectorSize = 0;
    std::uint32_t windowBytes = 0;
    // The size the sequential windows were written and read in, as the deep test measures it.
    std::uint32_t transferBytes = 0;
    std::uint32_t randomBytes = 0;
    // How long the random transfers of each direction were to run.
    double randomSeconds = 0;
    std::vector<std::uint64_t> places; // where the windows start
    DirectionFigures write;
    DirectionFigures read;
    double seconds = 0;

    bool Complete() const { return verdict == SpeedVerdict::Measured; }
};

// The value at the pth percentile of values by nearest rank (p from 0 to 100); 0 when empty.
double Percentile(std::vector<double> values, double p);

} // namespace corvane::speed
