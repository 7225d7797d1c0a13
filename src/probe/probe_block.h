#pragma once
#include <cstdint>
#include <optional>

#include "probe/probe_keyed.h"

namespace corvane::probe {

// A probe block: 4096 bytes (a whole number of sectors of every sector size the probe takes),
// the unit of every probe address. It carries a marker, the run id, its own block address, a
// write sequence number, a body from the keyed stream and a keyed tag over all of that, so no
// drive can make up a block of this run that was not written to it.
inline constexpr std::uint32_t kProbeBlockBytes = 4096;

// Fills out (kProbeBlockBytes) with the block for address written as sequence.
void SealProbeBlock(const ProbeSecret& secret, std::uint64_t address, std::uint64_t sequence,
                    std::uint8_t* out);

// What a block read back says of itself: nothing (zeros, 0xFF, garbage, another run's block, a
// block of this run that was changed), or the address and sequence it was written with.
struct OpenedBlock {
    std::uint64_t address = 0;
    std::uint64_t sequence = 0;
};
std::optional<OpenedBlock> OpenProbeBlock(const ProbeSecret& secret, const std::uint8_t* data);

// How one read of a block address classifies against what this run wrote there last.
enum class BlockClass {
    Good,    // the last block written to this address
    Stale,   // an older write of this run to this address
    Alias,   // a block of this run written to another address (the address is known)
    Foreign, // not a block of this run
    IoError, // the read failed, came back short, or took too long
};

const char* BlockClassName(BlockClass c);

} // namespace corvane::probe
