#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "os/volume.h"
#include "probe/probe_keyed.h"
#include "probe/probe_result.h"

namespace corvane::probe {

// 1 GiB: fakes put write caches of a few hundred MiB in front of the storage they lose, and a
// cache the flush does not empty hides the loss; a drive that loses its top costs no more.
inline constexpr std::uint64_t kDefaultCacheLimitBytes = 1ULL << 30;

// Where a run stands, after each of its rounds.
struct ProbeProgress {
    std::uint32_t round = 0;
    std::uint64_t blocksWritten = 0;
    std::uint64_t blocksRead = 0;
};

struct ProbeOptions {
    // The largest write cache the flushes must empty.
    std::uint64_t cacheLimitBytes = kDefaultCacheLimitBytes;
    // A transfer that takes longer than this counts as failed.
    std::chrono::milliseconds ioTimeLimit{10000};
    // Asked before every transfer; true stops the run.
    std::function<bool()> stopRequested;
    std::function<void(const ProbeProgress&)> progress;
    // The run's secrets; drawn from the system's random source when not given.
    std::optional<ProbeSecret> secret;
    // How many of the sectors the run wrote and read back good the result names (see
    // ProbeResult::written), for a later read of what the drive still holds.
    std::size_t keepWritten = 0;
};

// Finds the real size of the drive behind volume (driveBytes as it reports them, sectors of
// sectorSize bytes, which must divide 4096), exact to the sector, by writing and reading probe
// sectors, each stamped with its own address. Destroys the data on the drive.
ProbeResult RunProbe(os::IRawVolume& volume, std::uint64_t driveBytes, std::uint32_t sectorSize,
                     const ProbeOptions& options);

} // namespace corvane::probe
