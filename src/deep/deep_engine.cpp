#include "deep/deep_engine.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "base/aligned_buffer.h"
#include "deep/deep_filler.h"
#include "deep/deep_transfer_size.h"

namespace corvane::deep {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t kBlock = kDeepBlockBytes;
// The most recent blocks, where a third of the samples are read.
constexpr std::uint64_t kRecentBlocks = (64u << 20) / kBlock;

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

class DeepRun {
public:
    DeepRun(os::IRawVolume& volume, const IDeepBlocks& blocks, const DeepOptions& options)
        : volume_(volume), blocks_(blocks), options_(options) {}

    DeepResult Run(std::uint64_t driveBytes, std::uint32_t sectorSize, const DeepResult* resume) {
        started_ = Clock::now();
        if (resume != nullptr) {
            r_ = *resume;
            r_.detail.clear();
        } else {
            r_ = DeepResult{};
            r_.driveBytes = driveBytes;
            r_.sectorSize = sectorSize;
            r_.blocks = driveBytes / kBlock;
            r_.transferBytes = options_.transferBytes;
        }
        sampleIndex_ = r_.samplesRead;
        sampledAt_ = r_.blocksWritten;
        if (sectorSize == 0 || kBlock % sectorSize != 0 || r_.blocks == 0 ||
            options_.transferBytes % kBlock != 0)
            return Refuse("the drive's sectors do not divide 4096 bytes, or it holds no block");
        // Whole sectors only: a device's length is, and a transfer must be.
        r_.tailBytes = static_cast<std::uint32_t>((r_.driveBytes - r_.blocks * kBlock) /
                                                  r_.sectorSize * r_.sectorSize);
        r_.verdict = DeepVerdict::Stopped;
        if (r_.pass == DeepPass::Write && WritePass()) {
            r_.pass = DeepPass::Verify;
            r_.nextBlock = 0;
        }
        if (r_.pass == DeepPass::Verify && !ended_)
            VerifyPass();
        r_.seconds += Since(started_);
        if (!ended_)
            Conclude();
        return r_;
    }

private:
    DeepResult Refuse(const char* why) {
        r_.verdict = DeepVerdict::Refused;
        r_.detail = why;
        return r_;
    }

    void End(DeepVerdict verdict, const std::string& detail = {}) {
        ended_ = true;
        r_.verdict = verdict;
        r_.detail = detail;
    }

    // A drive that gave back other data than it took is a fake; one whose only faults are
    // the errors it reported, each in its place, is faulty.
    void Conclude() {
        const BlockTally& t = r_.tally;
        if (r_.LostBytes() != 0 || (r_.firstLoss && IsDataLoss(r_.firstLoss->cls)))
            r_.verdict = DeepVerdict::LosesData;
        else if (t.Count(DeepClass::IoError) + t.Count(DeepClass::WriteError) != 0 ||
                 r_.writeErrors != 0 || r_.firstLoss || r_.DamagedBytes() != 0)
            r_.verdict = DeepVerdict::IoErrors;
        else
            r_.verdict = DeepVerdict::Genuine;
    }

    // The class of a block read back, knowing whether its write failed.
    DeepClass ClassOf(std::uint64_t block, DeepClass readBack) const {
        return readBack != DeepClass::Good && r_.failedWrites.Contains(block)
                   ? AfterFailedWrite(readBack)
                   : readBack;
    }

    bool StopAsked() const { return options_.stopRequested && options_.stopRequested(); }

    // Now on the clock the passes' pace is timed on.
    std::chrono::nanoseconds PaceNow() const {
        if (options_.clock != nullptr)
            return options_.clock->Now();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            Clock::now().time_since_epoch());
    }
    static double PaceSeconds(std::chrono::nanoseconds t) {
        return std::chrono::duration<double>(t).count();
    }

    // --- transfers ---------------------------------------------------------------------

    bool WriteAt(std::uint64_t first, std::uint64_t count, const std::uint8_t* data) {
        const auto length = static_cast<std::uint32_t>(count * kBlock);
        if (!volume_.Seek(first * kBlock))
            return false;
        const os::IoResult r = volume_.Write(data, length);
        return r.ok && r.bytes == length;
    }

    bool ReadAt(std::uint64_t first, std::uint64_t count, std::uint8_t* out) {
        const auto length = static_cast<std::uint32_t>(count * kBlock);
        if (!volume_.Seek(first * kBlock))
            return false;
        const os::IoResult r = volume_.Read(out, length);
        return r.ok && r.bytes == length;
    }

    // After a transfer failed whole: a drive that no longer reads its first block is gone.
    void CheckGone() {
        if (!ReadAt(0, 1, one_.data()))
            End(DeepVerdict::Gone, "the drive stopped answering");
    }

    // The first loss of the run; with --stop-at-first, the end of it.
    void NoteLoss(DeepPass pass, std::uint64_t block, DeepClass cls) {
        if (!r_.firstLoss)
            r_.firstLoss = FirstLoss{pass, r_.blocksWritten * kBlock, block, cls};
        if (options_.stopAtFirst && !ended_) {
            r_.stoppedAtFirst = true;
            r_.seconds += Since(started_);
            started_ = Clock::now();
            Conclude();
            ended_ = true;
        }
    }

    // --- the write pass ----------------------------------------------------------------

    // Blocks of the transfer at block: the size chosen so far, cut to stay aligned to it and
    // to end at the last block.
    std::uint64_t TransferAt(std::uint64_t block, const TransferSizer& sizer) const {
        const std::uint64_t size =
            (r_.transferBytes != 0 ? r_.transferBytes : sizer.Next()) / kBlock;
        return std::min(size - block % size, r_.blocks - block);
    }

    bool WritePass() {
        const std::size_t bytes =
            r_.transferBytes != 0 ? r_.transferBytes : TransferSizer::kMaxBytes;
        DeepFiller filler(blocks_, bytes);
        if (!filler.Ready() || !(one_ = AlignedBuffer(kBlock))) {
            End(DeepVerdict::Refused, "no memory for the transfer buffers");
            return false;
        }
        TransferSizer sizer;
        const auto passStarted = Clock::now();
        const std::uint64_t startBlock = r_.nextBlock;
        std::uint64_t cur = r_.nextBlock;
        std::uint64_t count = cur < r_.blocks ? TransferAt(cur, sizer) : 0;
        int slot = 0;
        if (count != 0)
            filler.Fill(slot, cur, static_cast<std::uint32_t>(count));
        bool lastFailed = false;
        while (cur < r_.blocks && !ended_) {
            if (StopAsked()) {
                r_.nextBlock = cur;
                r_.writeSeconds += Since(passStarted);
                End(DeepVerdict::Stopped);
                return false;
            }
            // The sizer times the whole round, not the write alone: what a transfer costs this
            // process besides the device (handing the next buffer to the fillers, sealing what
            // they have not, the samples, the progress) counts against small transfers too.
            const auto roundStarted = PaceNow();
            const std::uint8_t* data = filler.Wait(slot);
            const std::uint64_t next = cur + count;
            const std::uint64_t nextCount = next < r_.blocks ? TransferAt(next, sizer) : 0;
            if (nextCount != 0)
                filler.Fill(slot ^ 1, next, static_cast<std::uint32_t>(nextCount));
            const auto t = Clock::now();
            const auto paced = PaceNow();
            const bool ok = WriteAt(cur, count, data);
            const double took = Since(t);
            r_.writeIoSeconds += took;
            if (ok) {
                // The drive's time on the pace clock (the machine's but on a simulated drive
                // that keeps its own, where this process's work takes no time).
                const double driveTook = PaceSeconds(PaceNow() - paced);
                r_.writePace.Took(r_.driveBytes, cur * kBlock, count * kBlock, driveTook);
                lastFailed = false;
            } else {
                lastFailed = WriteFailed(cur, count, data, lastFailed);
            }
            r_.blocksWritten += count;
            r_.nextBlock = next;
            if (!ended_)
                Samples(next);
            Report(DeepPass::Write, (next - startBlock) * kBlock, Since(passStarted));
            if (ok)
                sizer.Took(static_cast<std::uint32_t>(count * kBlock),
                           PaceSeconds(PaceNow() - roundStarted));
            if (r_.transferBytes == 0 && sizer.Chosen())
                r_.transferBytes = sizer.Next();
            cur = next;
            count = nextCount;
            slot ^= 1;
        }
        if (!ended_)
            WriteTail();
        if (r_.transferBytes == 0)
            r_.transferBytes = sizer.Next();
        r_.writeSeconds += Since(passStarted);
        return !ended_;
    }

    // The tail, after the last block: the start of the block that would follow the last one,
    // cut to the tail's whole sectors. A failed write counts as a block that failed.
    void WriteTail() {
        if (r_.tailBytes == 0)
            return;
        blocks_.Seal(r_.blocks, one_.data());
        bool ok = volume_.Seek(r_.blocks * kBlock);
        if (ok) {
            const os::IoResult r = volume_.Write(one_.data(), r_.tailBytes);
            ok = r.ok && r.bytes == r_.tailBytes;
        }
        if (!ok) {
            ++r_.writeErrors;
            r_.failedWrites.Add(r_.blocks, 1);
            NoteLoss(DeepPass::Write, r_.blocks, DeepClass::WriteError);
        }
    }

    // A transfer that failed: block by block, to know which blocks fail, unless the transfer
    // before failed too (a region that refuses every write costs one call a transfer). Returns
    // true when every block failed.
    bool WriteFailed(std::uint64_t first, std::uint64_t count, const std::uint8_t* data,
                     bool lastFailed) {
        std::uint64_t failed = 0;
        if (lastFailed) {
            failed = count;
            r_.failedWrites.Add(first, count);
            NoteLoss(DeepPass::Write, first, DeepClass::WriteError);
        } else {
            for (std::uint64_t i = 0; i < count; ++i) {
                if (!WriteAt(first + i, 1, data + i * kBlock)) {
                    ++failed;
                    r_.failedWrites.Add(first + i, 1);
                    NoteLoss(DeepPass::Write, first + i, DeepClass::WriteError);
                    if (ended_)
                        break;
                }
            }
        }
        r_.writeErrors += failed;
        if (failed == count && !ended_)
            CheckGone();
        return failed == count;
    }

    // Reads samples of the blocks below end while their time stays within the share of the
    // write time spent so far, and one whenever bytesPerSample were written since the last one
    // (a count over the whole run would let a start rich in samples leave a later stretch
    // bare): old ones (the first sixteenth), any, and recent ones in turn.
    void Samples(std::uint64_t end) {
        for (std::uint32_t k = 0; k < options_.maxSamplesPerTransfer && !ended_; ++k) {
            const bool owed = options_.bytesPerSample != 0 &&
                              (r_.blocksWritten - sampledAt_) * kBlock >= options_.bytesPerSample;
            if (!owed && sampleSeconds_ >= options_.sampleShare * r_.writeIoSeconds)
                break;
            sampledAt_ = r_.blocksWritten;
            const std::uint64_t index = sampleIndex_++;
            std::uint64_t lo = 0;
            std::uint64_t hi = end;
            if (index % 3 == 0)
                hi = std::max<std::uint64_t>(1, end / 16);
            else if (index % 3 == 2)
                lo = end - std::min(end, kRecentBlocks);
            const std::uint64_t block = lo + blocks_.SampleNumber(index) % (hi - lo);
            const auto t = Clock::now();
            const bool ok = ReadAt(block, 1, one_.data());
            const DeepClass cls = ClassOf(block, ok ? ClassifyDeepBlock(blocks_, one_.data(), block)
                                                    : DeepClass::IoError);
            const double took = Since(t);
            sampleSeconds_ += took;
            ++r_.samplesRead;
            if (cls != DeepClass::Good)
                NoteLoss(DeepPass::Write, block, cls);
        }
    }

    void Report(DeepPass pass, std::uint64_t passBytes, double passSeconds) {
        if (!options_.progress)
            return;
        DeepProgress p;
        p.pass = pass;
        p.blocks = r_.blocks;
        p.blocksWritten = r_.blocksWritten;
        p.blocksVerified = r_.blocksVerified;
        p.samplesRead = r_.samplesRead;
        p.passBytes = passBytes;
        p.passSeconds = passSeconds;
        p.writeRate = r_.WriteRate();
        p.seconds = r_.seconds + Since(started_);
        p.lossSeen = r_.firstLoss.has_value();
        options_.progress(p);
    }

    // --- the verify pass ---------------------------------------------------------------

    void VerifyPass() {
        if (r_.transferBytes == 0)
            r_.transferBytes = TransferSizer::kMaxBytes;
        const std::uint64_t size = r_.transferBytes / kBlock;
        AlignedBuffer buffer(r_.transferBytes);
        if (!buffer || !(one_ = AlignedBuffer(kBlock))) {
            End(DeepVerdict::Refused, "no memory for the transfer buffers");
            return;
        }
        const auto passStarted = Clock::now();
        const std::uint64_t startBlock = r_.nextBlock;
        bool lastFailed = false;
        std::uint64_t cur = r_.nextBlock;
        while (cur < r_.blocks && !ended_) {
            if (StopAsked()) {
                r_.nextBlock = cur;
                r_.verifySeconds += Since(passStarted);
                End(DeepVerdict::Stopped);
                return;
            }
            const std::uint64_t count = std::min(size - cur % size, r_.blocks - cur);
            const auto paced = PaceNow();
            if (ReadAt(cur, count, buffer.data())) {
                r_.verifyPace.Took(r_.driveBytes, cur * kBlock, count * kBlock,
                                   PaceSeconds(PaceNow() - paced));
                lastFailed = false;
                for (std::uint64_t i = 0; i < count && !ended_; ++i)
                    Classify(cur + i,
                             ClassifyDeepBlock(blocks_, buffer.data() + i * kBlock, cur + i));
            } else {
                lastFailed = ReadFailed(cur, count, lastFailed);
            }
            cur = r_.nextBlock = cur + count;
            if (!ended_)
                Report(DeepPass::Verify, (cur - startBlock) * kBlock, Since(passStarted));
        }
        if (!ended_)
            VerifyTail();
        r_.verifySeconds += Since(passStarted);
    }

    // Reads the tail back and compares it with what was written there: the keyed tag covers a
    // whole block, so a cut one is recognised by its bytes alone.
    void VerifyTail() {
        if (r_.tailBytes == 0)
            return;
        AlignedBuffer expected(kBlock);
        if (!expected) {
            End(DeepVerdict::Refused, "no memory for the transfer buffers");
            return;
        }
        blocks_.Seal(r_.blocks, expected.data());
        bool ok = volume_.Seek(r_.blocks * kBlock);
        if (ok) {
            const os::IoResult r = volume_.Read(one_.data(), r_.tailBytes);
            ok = r.ok && r.bytes == r_.tailBytes;
        }
        const std::uint8_t* got = one_.data();
        const auto blank = [&](std::uint8_t fill) {
            return std::all_of(got, got + r_.tailBytes,
                               [fill](std::uint8_t b) { return b == fill; });
        };
        DeepClass cls = DeepClass::Foreign;
        if (!ok)
            cls = DeepClass::IoError;
        else if (std::equal(got, got + r_.tailBytes, expected.data()))
            cls = DeepClass::Good;
        else if (blank(0x00) || blank(0xFF))
            cls = DeepClass::Lost;
        r_.tailClass = cls = ClassOf(r_.blocks, cls);
        if (cls != DeepClass::Good)
            NoteLoss(DeepPass::Verify, r_.blocks, cls);
    }

    void Classify(std::uint64_t block, DeepClass readBack) {
        const DeepClass cls = ClassOf(block, readBack);
        r_.tally.Add(block, cls);
        ++r_.blocksVerified;
        if (cls != DeepClass::Good)
            NoteLoss(DeepPass::Verify, block, cls);
    }

    // A read that failed: block by block, unless the transfer before failed whole too.
    // Returns true when every block failed.
    bool ReadFailed(std::uint64_t first, std::uint64_t count, bool lastFailed) {
        std::uint64_t failed = 0;
        for (std::uint64_t i = 0; i < count && !ended_; ++i) {
            const bool ok = !lastFailed && ReadAt(first + i, 1, one_.data());
            const DeepClass cls =
                ok ? ClassifyDeepBlock(blocks_, one_.data(), first + i) : DeepClass::IoError;
            failed += ok ? 0 : 1;
            Classify(first + i, cls);
        }
        if (failed == count && !ended_)
            CheckGone();
        return failed == count;
    }

    os::IRawVolume& volume_;
    const IDeepBlocks& blocks_;
    const DeepOptions& options_;
    DeepResult r_;
    Clock::time_point started_;
    AlignedBuffer one_;
    std::uint64_t sampleIndex_ = 0;
    // Blocks written when the last sample was read.
    std::uint64_t sampledAt_ = 0;
    double sampleSeconds_ = 0;
    bool ended_ = false;
};

} // namespace

DeepResult RunDeep(os::IRawVolume& volume, std::uint64_t driveBytes, std::uint32_t sectorSize,
                   const IDeepBlocks& blocks, const DeepOptions& options,
                   const DeepResult* resume) {
    return DeepRun(volume, blocks, options).Run(driveBytes, sectorSize, resume);
}

} // namespace corvane::deep
