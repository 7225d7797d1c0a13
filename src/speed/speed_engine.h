#pragma once
#include <cstdint>
#include <functional>

#include "os/clock.h"
#include "os/volume.h"
#include "speed/speed_result.h"

namespace corvane::speed {

// The parts of a speed test, in the order they run.
enum class SpeedPhase { Sizing, WriteWindows, ReadWindows, RandomReads, RandomWrites };

struct SpeedProgress {
    SpeedPhase phase = SpeedPhase::Sizing;
    std::uint64_t done = 0;  // windows, or random transfers
    std::uint64_t total = 0; // windows; 0 for the random parts, which run for a time
};

struct SpeedOptions {
    // Asked before every transfer; true stops the test where it stands.
    std::function<bool()> stopRequested;
    std::function<void(const SpeedProgress&)> progress;
    // Windows of windowBytes at this many places spread evenly over the drive.
    std::uint32_t places = 64;
    std::uint32_t windowBytes = 4u << 20;
    // Random transfers of randomBytes at random aligned places, one at a time, for this long
    // each way, or until this many were made (a drive that takes no time to measure: the
    // simulated bay's unpaced drives).
    std::uint32_t randomBytes = 4096;
    double randomSeconds = 10;
    std::uint64_t maxRandomOps = 1'000'000;
    // The random places are drawn from this seed.
    std::uint64_t seed = 0x5EED;
};

// The 4-byte group that every write of the test repeats over the 4 KiB block at offset (a
// window repeats the group of its start), so that what it wrote can be told again later.
std::uint32_t FillGroup(std::uint64_t offset);

// Measures the drive behind volume (driveBytes as it reports them, whole sectors of sectorSize
// bytes, which must divide 4096): the transfer size the deep test would choose, written from
// the start of the drive; sequential windows written and then read back at evenly spread
// places; random reads, then random writes, for a fixed time each. Times everything on clock.
// Destroys the data on the drive.
SpeedResult RunSpeed(os::IRawVolume& volume, std::uint64_t driveBytes, std::uint32_t sectorSize,
                     const os::IMonotonicClock& clock, const SpeedOptions& options = {});

} // namespace corvane::speed
