#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "deep/deep_pace.h"
#include "deep/deep_ranges.h"

namespace corvane::deep {

enum class DeepVerdict {
    Genuine,   // every block of the drive read back as written
    LosesData, // blocks came back lost, aliased or foreign: the drive is a fake
    IoErrors,  // blocks could not be written or read back, and no other loss was seen: faulty
    Stopped,   // stopped before the verdict; the run can be resumed
    Gone,      // the drive stopped answering
    Refused,   // the run cannot start on this drive (sector size, size, no random source)
};

// "genuine", "loses data", "I/O errors", "stopped", "drive gone", "refused".
const char* DeepVerdictName(DeepVerdict verdict);

enum class DeepPass { Write, Verify };

// Where the first loss was seen: by a sample read during the write pass, or by the verify
// pass. writtenBytes bounds what the drive really stores: it lost data once that much was
// written.
struct FirstLoss {
    DeepPass pass = DeepPass::Write;
    std::uint64_t writtenBytes = 0;
    std::uint64_t block = 0;
    DeepClass cls = DeepClass::Lost;
};

struct DeepResult {
    DeepVerdict verdict = DeepVerdict::Refused;
    std::uint64_t driveBytes = 0;
    std::uint32_t sectorSize = 0;
    // The whole blocks of the drive: every one of them is written and read back.
    std::uint64_t blocks = 0;
    // The bytes past the last whole block, in whole sectors: written after the blocks as the
    // start of the block that would follow them, and read back after them.
    std::uint32_t tailBytes = 0;
    // How the tail read back; none until the verify pass has read it.
    std::optional<DeepClass> tailClass;
    // The size of each write and read of the passes.
    std::uint32_t transferBytes = 0;
    std::uint64_t blocksWritten = 0;
    // Blocks that could not be written (their reads then tell what they hold).
    std::uint64_t writeErrors = 0;
    // Where they are (the tail is block `blocks`): what such a block reads back is not a loss.
    FailedWrites failedWrites;
    // Blocks read back: the samples of the write pass and the verify pass.
    std::uint64_t samplesRead = 0;
    std::uint64_t blocksVerified = 0;
    // Time in the device's writes, and in the whole of each pass (samples included).
    double writeIoSeconds = 0;
    double writeSeconds = 0;
    double verifySeconds = 0;
    double seconds = 0;
    std::optional<FirstLoss> firstLoss;
    BlockTally tally;
    // Where the run stands: the pass it is in and the next block of that pass to transfer.
    DeepPass pass = DeepPass::Write;
    std::uint64_t nextBlock = 0;
    // The rate of each pass as it went, by hundredths of the drive (this session's).
    PassPace writePace;
    PassPace verifyPace;
    // The run ended at its first loss (--stop-at-first) without reading the rest.
    bool stoppedAtFirst = false;
    std::string detail;

    std::uint64_t BlocksRead() const { return samplesRead + blocksVerified; }
    // The write pass's rate over the device's own write time, bytes per second.
    double WriteRate() const;
    std::uint64_t GoodBytes() const;
    // Lost, aliased and foreign blocks: data the drive did not keep.
    std::uint64_t LostBytes() const;
    // Blocks that could not be written or read (read and write errors).
    std::uint64_t DamagedBytes() const;
    std::uint64_t GoodPrefixBytes() const;
};

} // namespace corvane::deep
