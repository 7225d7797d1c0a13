#pragma once
#include <cstdint>
#include <functional>

#include "deep/deep_blocks.h"
#include "deep/deep_result.h"
#include "os/clock.h"
#include "os/volume.h"

namespace corvane::deep {

// Where a run stands, after each of its transfers.
struct DeepProgress {
    DeepPass pass = DeepPass::Write;
    std::uint64_t blocks = 0; // of the drive
    std::uint64_t blocksWritten = 0;
    std::uint64_t blocksVerified = 0;
    std::uint64_t samplesRead = 0;
    // The current pass's own rate in this session: bytes moved and the time they took.
    std::uint64_t passBytes = 0;
    double passSeconds = 0;
    // The write pass's rate, when there was one (for the time the verify pass will take).
    double writeRate = 0;
    double seconds = 0; // of the whole run, earlier sessions included
    bool lossSeen = false;
};

struct DeepOptions {
    // Asked before every transfer; true stops the run where it stands (resumable).
    std::function<bool()> stopRequested;
    std::function<void(const DeepProgress&)> progress;
    // End at the first block that does not read back as written.
    bool stopAtFirst = false;
    // Transfers of this many bytes (a multiple of 4096); 0: measured on the device.
    std::uint32_t transferBytes = 0;
    // The share of the write pass's time that its sample reads may take.
    double sampleShare = 0.03;
    std::uint32_t maxSamplesPerTransfer = 4;
    // Whatever their time, a sample is read for every this many bytes written: a device whose
    // 4 KiB reads are slow beside its writes (or a machine busy with other work) would otherwise
    // leave long stretches unsampled, and a remapping fake found far past what it keeps. One
    // 4 KiB read per 8 MiB written costs a few percent at most on any flash drive.
    std::uint64_t bytesPerSample = 8u << 20;
    // The clock each pass's transfers are timed on for its pace (DeepResult::writePace and
    // verifyPace); null for the machine's steady clock.
    const os::IMonotonicClock* clock = nullptr;
};

// Writes every whole 4 KiB block of the drive behind volume (driveBytes as it reports them,
// whole sectors of sectorSize bytes, which must divide 4096) in large sequential transfers, and
// the sectors past the last whole block after them; reads back samples of the blocks written so
// far while it writes, then reads every block and the tail back and classifies them. Destroys the
// data on the drive. With resume (a result whose verdict is Stopped, from this run's blocks), goes
// on where that run stopped.
DeepResult RunDeep(os::IRawVolume& volume, std::uint64_t driveBytes, std::uint32_t sectorSize,
                   const IDeepBlocks& blocks, const DeepOptions& options,
                   const DeepResult* resume = nullptr);

} // namespace corvane::deep
