#pragma once
#include <cstdint>
#include <optional>

#include "probe/probe_keyed.h"

namespace corvane::probe {

// A probe block: 4096 bytes (a whole number of sectors of every sector size the probe takes),
// the unit of every probe address. It carries a marker, the run id, its own block address, a
// write sequence number, a keyed tag over those, and a body from the keyed stream of that
// address and sequence, so no drive can make up a block of this run that was not written to
// it. The tag is over a few bytes and the body is checked by making it again, so sealing and
// opening cost about one pass of the cipher over the block.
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

// A probe sector: the unit the probe addresses, one logical sector of the drive (512 to 4096
// bytes). It carries the same fields as a block, under a marker of its own, with its own tag
// over its own sector address, so every sector of the drive proves by itself which sector of
// this run it holds: a wrap or a loss that starts at any sector shows at that sector.
inline constexpr std::uint32_t kProbeSectorMinBytes = 512;
void SealProbeSector(const ProbeSecret& secret, std::uint64_t sector, std::uint64_t sequence,
                     std::uint8_t* out, std::uint32_t bytes);
std::optional<OpenedBlock> OpenProbeSector(const ProbeSecret& secret, const std::uint8_t* data,
                                           std::uint32_t bytes);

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
