#pragma once
// What a run wrote and verified, as a later read of the drive checks it: blocks at byte
// offsets, each judged in the format the run wrote it in.
#include <cstdint>
#include <memory>
#include <vector>

#include "deep/deep_blocks.h"
#include "probe/probe_keyed.h"
#include "probe/probe_result.h"

namespace corvane::cli {

class IWrittenBlocks {
public:
    virtual ~IWrittenBlocks() = default;
    virtual std::uint64_t Count() const = 0;
    virtual std::uint32_t BlockBytes() const = 0;
    virtual std::uint64_t Offset(std::uint64_t index) const = 0;
    // True when data (BlockBytes()) is the block index as the run wrote it.
    virtual bool ReadsAsWritten(std::uint64_t index, const std::uint8_t* data) const = 0;
};

// The Quick or Full Test's blocks: count blocks of blockSectors sectors, one every step
// sectors from sector 0, each filled with the stamp of its first sector.
std::shared_ptr<const IWrittenBlocks> SizeTestWrittenBlocks(std::uint64_t count,
                                                            std::uint64_t stepSectors,
                                                            std::uint32_t blockSectors,
                                                            std::uint32_t sectorSize);

// The probe's sectors, each with the sequence it was last written as, under the run's secret.
std::shared_ptr<const IWrittenBlocks> ProbeWrittenBlocks(const probe::ProbeSecret& secret,
                                                         std::uint32_t sectorSize,
                                                         std::vector<probe::WrittenSector> sectors);

// The deep run's blocks 0 to count - 1, each of 4 KiB at its own address.
std::shared_ptr<const IWrittenBlocks>
DeepWrittenBlocks(std::shared_ptr<const deep::IDeepBlocks> blocks, std::uint64_t count);

// The speed test's windows (windowBytes at each place), in blocks of 4 KiB: each holds its
// window's fill, or its own where a random write of the test went over it.
std::shared_ptr<const IWrittenBlocks> SpeedWrittenBlocks(std::vector<std::uint64_t> places,
                                                         std::uint32_t windowBytes);

} // namespace corvane::cli
