/*
 * Runs the deep test on each chosen drive and turns its result into the status line, the report
 * text and the closing lines. DeepDriveRun drives one drive from start to end: it reads the size,
 * prepares or reloads the run's state file, opens the volume, checks on resume that the volume
 * still holds the stopped run's blocks, runs the engine and then keeps or removes the state. The
 * state file is written before any block is written, and rewritten only when the run stops, so a
 * stopped run can always find its key. RunDriveDeeps builds one DeepDriveRun for each slot that
 * RunOnEveryDrive hands it.
 */
#include "hosts/cli/cli_deep.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <thread>

#include "base/aligned_buffer.h"
#include "deep/deep_engine.h"
#include "deep/deep_state.h"
#include "drives/drive_queries.h"
#include "drives/panel_text.h"
#include "hosts/cli/cli_deep_pace.h"
#include "hosts/cli/cli_deep_state_file.h"
#include "hosts/cli/cli_drive_workers.h"
#include "hosts/cli/cli_format_hint.h"
#include "hosts/cli/cli_texts.h"
#include "sizetest/raw_sector_access.h"

namespace corvane::cli {
namespace {

using deep::DeepPass;
using deep::DeepResult;
using deep::DeepVerdict;
using deep::kDeepBlockBytes;

// Every pass that is not Write is named "verify".
const char* PassName(DeepPass pass) {
    return pass == DeepPass::Write ? "write" : "verify";
}

// The vendor, product and revision pass through deep::OneLine, so the identity saved in the state
// file and the one compared on resume are built the same way.
deep::DeepDrive DriveOf(const DriveIdentity& d, std::uint64_t bytes, std::uint32_t sector) {
    return deep::DeepDrive{
        d.name, deep::OneLine(d.vendor), deep::OneLine(d.product), deep::OneLine(d.revision), bytes,
        sector};
}

// True when the drive holds blocks of the stopped run: its first block, or the last one
// written, or one halfway. A run that wrote nothing yet has nothing to find.
bool HoldsRun(os::IRawVolume& volume, const deep::IDeepBlocks& blocks, const DeepResult& r) {
    // In the write pass only the blocks before nextBlock are on the drive; a run stopped in the
    // verify pass wrote them all. For example, nextBlock 1000 in the write pass probes blocks 0,
    // 999 and 500.
    const std::uint64_t written = r.pass == DeepPass::Write ? r.nextBlock : r.blocks;
    // A run stopped before its first write is accepted as it is: there is no block to compare
    // against.
    if (written == 0)
        return true;
    // Allocated once and reused for the three probes; a failed allocation makes every probe skip,
    // so the check returns false.
    AlignedBuffer one(kDeepBlockBytes);
    for (const std::uint64_t block : {std::uint64_t{0}, written - 1, written / 2}) {
        // A failed seek, a short read or a block that the run's key does not open moves on to the
        // next probe; any one match is enough.
        if (one && volume.Seek(block * kDeepBlockBytes)) {
            const os::IoResult got = volume.Read(one.data(), kDeepBlockBytes);
            if (got.ok && got.bytes == kDeepBlockBytes && blocks.Open(one.data(), block))
                return true;
        }
    }
    return false;
}

// The first loss as the closing line, the summary and the JSON report place it.
std::optional<FailurePoint> FirstLossPoint(const DeepResult& r) {
    // Without a sector size the sector number cannot be worked out, so no point is reported at
    // all.
    if (!r.firstLoss || r.sectorSize == 0)
        return std::nullopt;
    FailurePoint point;
    point.pass = r.firstLoss->pass == DeepPass::Write ? TestPass::Write : TestPass::Verify;
    // Write errors count as refused writes and I/O errors as refused reads; every other class
    // counts as a mismatch.
    switch (r.firstLoss->cls) {
    case deep::DeepClass::WriteError:
        point.failure = TestFailure::WriteRefused;
        break;
    case deep::DeepClass::IoError:
        point.failure = TestFailure::ReadRefused;
        break;
    default:
        point.failure = TestFailure::Mismatch;
        break;
    }
    // The block is turned into a byte offset and then into a sector number. For example, block 10
    // with 512-byte sectors gives byte 40960 and sector 80.
    point.bytes = r.firstLoss->block * kDeepBlockBytes;
    point.sector = point.bytes / r.sectorSize;
    return point;
}

// How the first loss was seen: a write the drive refused, a sample, or the verify pass.
const char* FirstLossHow(const deep::FirstLoss& loss) {
    // A loss found in the verify pass is named by its pass alone; in the write pass a refused
    // write is told apart from a loss that a sample read found.
    if (loss.pass == DeepPass::Verify)
        return "in the verify pass";
    return loss.cls == deep::DeepClass::WriteError ? "when the drive refused its write"
                                                   : "by a sample read while writing";
}

// One drive's deep run. It writes into the DriveReport it is given and holds references to the
// platform, the console, the options and the interrupt flag, so all of these must outlive Run.
class DeepDriveRun {
public:
    DeepDriveRun(os::Platform& platform, CliConsole& console, int slot, DriveReport& report,
                 const DeepRunOptions& options, const std::atomic<bool>& interrupted)
        : platform_(platform), console_(console), slot_(slot), report_(report), options_(options),
          interrupted_(interrupted) {}

    // Each failure before the engine starts sets notTested, and a non-empty notTested later picks
    // the "Not tested" output instead of the report.
    void Run() {
        const std::string& drive = report_.identity.name;
        report_.started = std::chrono::system_clock::now();
        began_ = std::chrono::steady_clock::now();
        console_.StartStatus(slot_);
        DeepResult result;
        // The atomic type is what GetDriveBytes takes; it is read only on this thread.
        std::atomic<std::uint32_t> sectorSize{0};
        const std::uint64_t size = GetDriveBytes(*platform_.drives, drive, sectorSize);
        const std::string statePath = DeepStatePath(drive);
        deep::DeepRunState state;
        // Built from what the drive reports now; on resume Prepare compares it with the saved
        // drive before the saved state replaces it.
        state.drive = DriveOf(report_.identity, size, sectorSize.load());
        std::unique_ptr<os::IRawVolume> volume;
        // The checks run in order, and each one runs only if the earlier ones passed, so the
        // volume is opened only when the size is known and the state is ready.
        if (size == 0 || sectorSize.load() == 0)
            report_.notTested = "the size of the drive cannot be read";
        else if (!Prepare(state, statePath))
            ; // Prepare said why
        else if (!(volume = OpenTestVolume(*platform_.drives, drive)))
            report_.notTested = "the drive could not be opened for the deep test";
        if (volume) {
            // On resume the secret comes from the saved state, so these blocks use the stopped
            // run's key.
            const deep::KeyedDeepBlocks blocks(state.secret);
            if (options_.resume && !HoldsRun(*volume, blocks, state.result)) {
                report_.notTested = "the drive holds no block of the stopped run on " + drive +
                                    ": it is not the drive that run wrote to";
            } else {
                // The engine gets the resumed state's result as its starting point only when
                // resuming.
                result = RunOn(*volume, blocks, size, sectorSize.load(), state);
                // Only a Genuine drive's written blocks are kept in the report, with their own
                // copy of the key.
                if (result.verdict == DeepVerdict::Genuine)
                    report_.written = DeepWrittenBlocks(
                        std::make_shared<deep::KeyedDeepBlocks>(state.secret), result.blocks);
                state.result = result;
                // Saves the state when the run stopped and removes the file for any other verdict.
                Keep(state, statePath);
            }
            // The volume is unlocked before it is released, on every path that opened it.
            volume->Unlock();
            volume.reset();
        }
        report_.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
        report_.blocksWritten = result.blocksWritten;
        // The counts and the first loss are filled in even when the drive was not tested; an empty
        // result gives zero counts and no failure point.
        report_.blocksVerified = result.BlocksRead();
        report_.failure = FirstLossPoint(result);
        // The deep result is attached to the report only when the drive was tested.
        if (report_.notTested.empty())
            report_.deep = result;
        // The status line is ended before any message, so the report lines do not mix with it.
        console_.EndStatus(slot_);
        if (!report_.notTested.empty()) {
            // When closing lines are on, the reason is printed there instead of as a separate
            // message.
            if (!options_.closingLines)
                console_.Message(slot_, "Not tested: " + report_.notTested);
        } else {
            console_.Message(slot_, DeepReportText(drive, result));
            if (const std::string pace = DeepPaceText(result); !pace.empty())
                console_.Message(slot_, pace);
            if (result.verdict == DeepVerdict::Stopped)
                console_.Message(slot_, "To go on with this run: corvane-cli test " + drive +
                                            " --deep --resume");
            // A Refused verdict still prints its report, but its detail becomes the not-tested
            // reason, which then shapes the closing line and leaves out the hint.
            if (result.verdict == DeepVerdict::Refused)
                report_.notTested = result.detail;
        }
        if (options_.closingLines) {
            console_.Message(slot_, ClosingText(report_));
            if (report_.notTested.empty())
                ShowFixHint(drive, result);
        }
    }

private:
    // A faulty drive's good prefix, and a fake's where every block it kept lies in it, can be
    // used at that size; a fake that kept blocks past its first loss has no such place.
    void ShowFixHint(const std::string& drive, const DeepResult& r) {
        // If good blocks lie past the largest good prefix, the drive kept data beyond its first
        // loss, so no size can be offered. Otherwise a drive that loses data or shows I/O errors
        // gets a hint at the size of its good prefix, when there is one.
        if (r.verdict == DeepVerdict::LosesData && r.GoodBytes() > r.GoodPrefixBytes())
            console_.Message(slot_, NoFixPlaceText(drive));
        else if ((r.verdict == DeepVerdict::LosesData || r.verdict == DeepVerdict::IoErrors) &&
                 r.GoodPrefixBytes() > 0)
            console_.Message(slot_, FixHintText(drive, r.GoodPrefixBytes(), r.sectorSize));
    }

    // A new run's secret, or the stopped run's state when resuming on the same drive. Saves
    // the state before anything is written, so the key is kept wherever the run ends.
    bool Prepare(deep::DeepRunState& state, const std::string& path) {
        // A new run draws a fresh secret and saves it right away; if either step fails the run is
        // refused before the volume is opened.
        if (!options_.resume) {
            if (!probe::NewProbeSecret(state.secret)) {
                report_.notTested = "the system's random source failed";
                return false;
            }
            std::string why;
            if (!SaveDeepState(path, deep::DeepStateText(state), why)) {
                report_.notTested = "the run's state cannot be kept (" + why + ")";
                return false;
            }
            return true;
        }
        // A missing or unreadable file and a file that does not parse are both refused, and the
        // path is named so the user can find it.
        const std::optional<std::string> text = LoadDeepState(path);
        if (!text) {
            report_.notTested =
                "no stopped deep run of " + report_.identity.name + " to resume (" + path + ")";
            return false;
        }
        std::string why;
        std::optional<deep::DeepRunState> saved = deep::ParseDeepState(*text, why);
        if (!saved) {
            report_.notTested = why + " (" + path + ")";
            return false;
        }
        // Any difference in name, vendor, product, revision, size or sector size refuses the
        // resume, and the message shows both identities.
        if (!(saved->drive == state.drive)) {
            report_.notTested = "the stopped run was on " + saved->drive.vendor + " " +
                                saved->drive.product + " of " + std::to_string(saved->drive.bytes) +
                                " bytes; " + report_.identity.name + " is now " +
                                state.drive.vendor + " " + state.drive.product + " of " +
                                std::to_string(state.drive.bytes) + " bytes: not resumed";
            return false;
        }
        // The saved state replaces the fresh one whole, including its secret and its earlier
        // result.
        state = std::move(*saved);
        return true;
    }

    // The state of a stopped run is kept for its resume; an ended run's is removed.
    void Keep(const deep::DeepRunState& state, const std::string& path) {
        // Any verdict but Stopped ends the run for good, so the file and its key are removed.
        if (state.result.verdict != DeepVerdict::Stopped) {
            RemoveDeepState(path);
            return;
        }
        std::string why;
        // A failed save does not change the result; it only warns that this stop cannot be
        // resumed.
        if (!SaveDeepState(path, deep::DeepStateText(state), why))
            console_.Message(slot_, "The run cannot be resumed: " + why);
    }

    DeepResult RunOn(os::IRawVolume& volume, const deep::IDeepBlocks& blocks, std::uint64_t size,
                     std::uint32_t sector, const deep::DeepRunState& state) {
        deep::DeepOptions options;
        options.stopAtFirst = options_.stopAtFirst;
        // The engine polls this flag to stop; the lambda reads the interrupt flag through the run
        // object.
        options.stopRequested = [this] { return interrupted_.load(); };
        // Captures the run by reference, so the callback is only valid during this RunDeep call.
        options.progress = [&](const deep::DeepProgress& p) { Show(p); };
        options.clock = &ClockOf(platform_);
        return deep::RunDeep(volume, size, sector, blocks, options,
                             options_.resume ? &state.result : nullptr);
    }

    void Show(const deep::DeepProgress& p) {
        // StatusDue sets the refresh pace; progress calls in between draw nothing.
        if (!console_.StatusDue(slot_))
            return;
        // The rate is this session's bytes in this pass over its seconds, and it stays 0 until
        // some time has passed.
        const double rate =
            p.passSeconds > 0 ? static_cast<double>(p.passBytes) / p.passSeconds : 0;
        // When the status line is not a terminal, a width of 1000 makes cutting the line almost
        // never happen.
        const int columns = console_.Status() == StatusLine::Terminal ? console_.Columns() : 1000;
        console_.ShowStatus(slot_, DeepStatusText(report_.identity.name, p.pass, p.blocks,
                                                  p.blocksWritten, p.blocksVerified, rate,
                                                  p.writeRate, p.seconds, columns));
    }

    os::Platform& platform_;
    CliConsole& console_;
    int slot_;
    DriveReport& report_;
    const DeepRunOptions& options_;
    const std::atomic<bool>& interrupted_;
    std::chrono::steady_clock::time_point began_{};
};

} // namespace

// Each slot gets its own DeepDriveRun writing into its own report; the reports come back from
// RunOnEveryDrive.
std::vector<DriveReport> RunDriveDeeps(os::Platform& platform, CliConsole& console,
                                       const std::vector<DriveIdentity>& drives,
                                       const DeepRunOptions& options,
                                       const std::atomic<bool>& interrupted) {
    return RunOnEveryDrive(console, drives, [&](int slot, DriveReport& report) {
        DeepDriveRun(platform, console, slot, report, options, interrupted).Run();
    });
}

std::string DeepStatusText(const std::string& drive, const DeepPass pass, std::uint64_t blocks,
                           std::uint64_t written, std::uint64_t verified, double passRate,
                           double writeRate, double seconds, int columns) {
    // The percent counts the current pass only. For example, 250 of 1000 blocks verified shows
    // 25%.
    const std::uint64_t done = pass == DeepPass::Write ? written : verified;
    // With no blocks the percent is 0 instead of a division by zero.
    const std::uint64_t percent = blocks == 0 ? 0 : done * 100 / blocks;
    // What is left: the rest of this pass at its rate, and a whole verify pass after the write
    // pass at the write pass's rate (reads are seldom slower than writes).
    std::string left = "--:--";
    // Until a rate is known the time left stays "--:--".
    if (passRate > 0) {
        // std::min keeps a done count above blocks from underflowing the unsigned subtraction.
        double bytesLeft = static_cast<double>(blocks - std::min(blocks, done)) * kDeepBlockBytes;
        // A whole verify pass is added at the faster of the write rate and this pass's rate. For
        // example, with 1000 blocks, 250 written, passRate 100 MB/s and writeRate 200 MB/s, the
        // estimate is 750 blocks at 100 MB/s plus 1000 blocks at 200 MB/s.
        if (pass == DeepPass::Write)
            bytesLeft += static_cast<double>(blocks) * kDeepBlockBytes * passRate /
                         (writeRate > 0 ? std::max(writeRate, passRate) : passRate);
        left = ClockText(bytesLeft / passRate);
    }
    std::string line = drive + "  deep " + PassName(pass) + " pass " + std::to_string(percent) +
                       "%  " + RateText(passRate) + "  " + FormatSize(written * kDeepBlockBytes) +
                       " written  " + ClockText(seconds) + " elapsed  " + left + " left";
    // The line is cut to one less than the width, so an 80-column terminal gets at most 79
    // characters; a width of 1 or less still leaves one character.
    const std::size_t fit = columns > 1 ? static_cast<std::size_t>(columns - 1) : 1;
    if (line.size() > fit)
        line.resize(fit);
    return line;
}

std::string DeepReportText(const std::string& drive, const DeepResult& r) {
    std::string text = "Deep test of " + drive + "\n";
    text += "Drive size: " + ByteCountText(r.driveBytes) + ", sectors of " +
            std::to_string(r.sectorSize) + " bytes, " + std::to_string(r.blocks) +
            " blocks of 4 KiB\n";
    // The tail's class is printed only when it has one.
    if (r.tailBytes != 0)
        text += "Tail: the last " + std::to_string(r.tailBytes) +
                " bytes, past the last whole block, written and read back in whole sectors" +
                (r.tailClass ? std::string(": ") + deep::DeepClassName(*r.tailClass) : "") + "\n";
    text += std::string("Verdict: ") + deep::DeepVerdictName(r.verdict) + "\n";
    if (!r.detail.empty())
        text += "Why: " + r.detail + "\n";
    if (r.firstLoss)
        text += "First loss seen after writing: " + ByteCountText(r.firstLoss->writtenBytes) +
                ", block " + std::to_string(r.firstLoss->block) + " (" +
                deep::DeepClassName(r.firstLoss->cls) + "), " + FirstLossHow(*r.firstLoss) + "\n";
    if (r.verdict == DeepVerdict::Stopped)
        text += std::string("Stopped in the ") + PassName(r.pass) + " pass at block " +
                std::to_string(r.nextBlock) + " of " + std::to_string(r.blocks) + "\n";
    if (r.stoppedAtFirst)
        text += "Ended at the first loss (--stop-at-first): the rest of the drive was not read\n";
    // The good, lost and damaged figures and the bad ranges are printed only once some block has
    // been verified.
    if (r.blocksVerified != 0) {
        text += "Good: " + ByteCountText(r.GoodBytes()) +
                ", lost: " + ByteCountText(r.LostBytes()) +
                ", damaged (read or write errors): " + ByteCountText(r.DamagedBytes()) + "\n";
        text += "Largest good prefix: " + ByteCountText(r.GoodPrefixBytes()) + "\n";
        const auto& ranges = r.tally.Ranges();
        constexpr std::size_t kShown = 16;
        // At most 16 ranges are printed. Each range ends at its last byte, inclusive: first 2 and
        // count 3 gives bytes 8192 to 20479.
        for (std::size_t i = 0; i < ranges.size() && i < kShown; ++i) {
            const deep::BlockRange& g = ranges[i];
            text += FormattedText(
                "Bad range: bytes %" PRIu64 " to %" PRIu64 " (%s): %s\n", g.first * kDeepBlockBytes,
                (g.first + g.count) * kDeepBlockBytes - 1,
                FormatSize(g.count * kDeepBlockBytes).c_str(), deep::DeepClassName(g.cls));
        }
        // The count of ranges not shown adds the ranges past the first 16 to the ranges the tally
        // itself left out.
        const std::uint64_t more =
            (ranges.size() > kShown ? ranges.size() - kShown : 0) + r.tally.RangesLeftOut();
        if (more != 0)
            text += "and " + CountText(more, "more bad range") + "\n";
    }
    // The size of one block in GiB, so the block count times it gives the written GiB.
    const double gib = static_cast<double>(kDeepBlockBytes) / (1ULL << 30);
    text += FormattedText("Blocks of 4 KiB written: %" PRIu64 " (%.2f GiB) in transfers of %u KiB",
                          r.blocksWritten, static_cast<double>(r.blocksWritten) * gib,
                          r.transferBytes / 1024);
    if (r.writeErrors != 0)
        text += FormattedText(", %" PRIu64 " refused", r.writeErrors);
    text += FormattedText("; read: %" PRIu64 " (%" PRIu64 " samples while writing)\n",
                          r.BlocksRead(), r.samplesRead);
    // The wall-clock write rate counts every written block over the whole write pass time, and is
    // 0 when no time was measured; WriteRate is shown next to it as the device's own rate.
    const double writeWall =
        r.writeSeconds > 0 ? static_cast<double>(r.blocksWritten) * kDeepBlockBytes / r.writeSeconds
                           : 0;
    text += "Write pass: " + DurationText(r.writeSeconds) + ", " + RateText(writeWall) +
            " (the device's writes alone: " + RateText(r.WriteRate()) + ")\n";
    text += FormattedText("Time: %.2f s", r.seconds);
    return text;
}

} // namespace corvane::cli
