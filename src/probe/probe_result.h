#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::probe {

// A sector the probe wrote, by its address, with the sequence number it was last written as.
struct WrittenSector {
    std::uint64_t sector = 0;
    std::uint64_t sequence = 0;
    friend bool operator==(const WrittenSector&, const WrittenSector&) = default;
};

// What the probe found.
enum class ProbeVerdict {
    Genuine,    // every block of the drive holds its own data
    Limbo,      // writes past the real size are dropped (they read back as zeros, stale or garbage)
    WrapAround, // writes past the real size land on the start of the drive again (modulo a size)
    Chain,      // addresses repeat modulo a period, and only the start of each period is stored
    IoErrors,   // transfers past the real size fail
    Unstable,   // what the drive answered does not hold still: no size is given
    Gone,       // the drive stopped answering during the run
    Stopped,    // the run was stopped
    Refused,    // the probe cannot run on this drive (sector size, size, no random source)
};

const char* ProbeVerdictName(ProbeVerdict verdict);

struct ProbeResult {
    ProbeVerdict verdict = ProbeVerdict::Refused;
    std::uint64_t driveBytes = 0;
    std::uint32_t sectorSize = 0;
    // The bytes that really hold their data, from the start of the drive: a whole number of
    // sectors, exact to the sector; for a genuine drive, the whole drive in whole sectors.
    std::uint64_t realBytes = 0;
    // The period the addresses repeat with, for a wrap-around or chain.
    std::optional<std::uint64_t> modulusBytes;
    // The write cache the drive showed, where the probe could measure it.
    std::optional<std::uint64_t> cacheBytes;
    // The largest write cache the flushes were long enough to empty.
    std::uint64_t cacheLimitBytes = 0;
    // The bytes moved, exactly, and the same in 4 KiB blocks (rounded up), the unit the
    // reports count in; the probe itself moves whole sectors.
    std::uint64_t bytesWritten = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t blocksWritten = 0;
    std::uint64_t blocksRead = 0;
    std::uint32_t rounds = 0;
    double seconds = 0;
    // Why the result is unstable, refused or gone, in words.
    std::string detail;
    // Sectors below the real size that the run last wrote and read back as written, spread
    // evenly over them in address order, as many as asked for (ProbeOptions::keepWritten).
    std::vector<WrittenSector> written;

    bool HasSize() const;
    // The last sector that holds its data (nothing when no sector does).
    std::optional<std::uint64_t> LastGoodSector() const;
};

} // namespace corvane::probe
