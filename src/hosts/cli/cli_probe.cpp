/*
 * Runs the probe on each chosen drive on a worker thread of its own and turns each result into
 * report fields and console text. RunDriveProbes hands every slot and report to ProbeDrive through
 * RunOnEveryDrive. ProbeDrive reads the drive's size and sector size, opens the volume, and runs
 * probe::RunProbe with stop and progress callbacks. It then fills the DriveReport, using FirstLoss
 * for the failure point, ProbeReportText for the multi-line report and ProbeFindsFixArea to decide
 * whether the closing lines add a partition hint. The interrupted flag is shared by all workers
 * and only read here.
 */
#include "hosts/cli/cli_probe.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <thread>

#include "drives/drive_queries.h"
#include "hosts/cli/cli_drive_workers.h"
#include "hosts/cli/cli_format_hint.h"
#include "hosts/cli/cli_replug.h"
#include "hosts/cli/cli_texts.h"
#include "probe/probe_block.h"
#include "probe/probe_engine.h"
#include "sizetest/raw_sector_access.h"

namespace corvane::cli {
namespace {

// Where a failure of the probe stands: the first byte that does not hold its data.
std::optional<FailurePoint> FirstLoss(const probe::ProbeResult& r) {
    using probe::ProbeVerdict;
    // There is no failure point when the probe found no real size or judged the drive genuine. A
    // zero sector size is also excluded, since it would divide by zero below.
    if (!r.HasSize() || r.verdict == ProbeVerdict::Genuine || r.sectorSize == 0)
        return std::nullopt;
    FailurePoint point;
    // Only IoErrors counts as a refused read; every other non-genuine verdict that has a size is
    // recorded as a mismatch.
    point.failure =
        r.verdict == ProbeVerdict::IoErrors ? TestFailure::ReadRefused : TestFailure::Mismatch;
    point.bytes = r.realBytes;
    // This is the sector that holds the first lost byte, rounded down. For example, a realBytes of
    // 8589934592 with 512-byte sectors gives sector 16777216.
    point.sector = r.realBytes / r.sectorSize;
    return point;
}

// One drive's probe, on a thread of its own.
void ProbeDrive(os::Platform& platform, CliConsole& console, int slot, DriveReport& report,
                const ProbeRunOptions& options, const std::atomic<bool>& interrupted) {
    const std::string& drive = report.identity.name;
    report.started = std::chrono::system_clock::now();
    const auto began = std::chrono::steady_clock::now();
    probe::ProbeResult result;
    result.cacheLimitBytes = options.cacheLimitBytes;
    // GetDriveBytes fills this atomic. A zero here, or a zero size, means the geometry could not
    // be read.
    std::atomic<std::uint32_t> sectorSize{0};
    const std::uint64_t size = GetDriveBytes(*platform.drives, drive, sectorSize);
    std::unique_ptr<os::IRawVolume> volume;
    // Either failure leaves volume null, so the probe block below is skipped. The result then
    // stays default, with only its cache limit set.
    if (size == 0 || sectorSize.load() == 0)
        report.notTested = "the size of the drive cannot be read";
    else if (!(volume = OpenTestVolume(*platform.drives, drive)))
        report.notTested = "the drive could not be opened for the probe";
    if (volume) {
        probe::ProbeOptions probeOptions;
        probeOptions.cacheLimitBytes = options.cacheLimitBytes;
        // The probe polls this before each transfer, so setting interrupted stops every drive's
        // probe through the same flag.
        probeOptions.stopRequested = [&interrupted] { return interrupted.load(); };
        // The run's secret is kept here, so that what it wrote can be checked again later.
        if (probe::ProbeSecret secret; probe::NewProbeSecret(secret))
            probeOptions.secret = secret;
        // The probe keeps as many written blocks as the re-plug check later samples.
        probeOptions.keepWritten = kReplugSampleBlocks;
        // The status line shows the round, the blocks written and read, and the time elapsed since
        // began.
        probeOptions.progress = [&](const probe::ProbeProgress& p) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            console.ShowStatus(slot, drive + "  probe round " + std::to_string(p.round) + ": " +
                                         CountText(p.blocksWritten, "block") + " written, " +
                                         std::to_string(p.blocksRead) + " read  " +
                                         ClockText(seconds) + " elapsed");
        };
        result = probe::RunProbe(*volume, size, sectorSize.load(), probeOptions);
        // report.written is set only for a genuine verdict with a secret. Without it, the blocks
        // cannot be checked again, and the re-plug check finds nothing to read back.
        if (result.verdict == probe::ProbeVerdict::Genuine && probeOptions.secret)
            report.written =
                ProbeWrittenBlocks(*probeOptions.secret, sectorSize.load(), result.written);
        // The volume is unlocked and closed as soon as the probe returns, before any report text
        // is built or printed.
        volume->Unlock();
        volume.reset();
    }
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    report.blocksWritten = result.blocksWritten;
    report.blocksVerified = result.blocksRead;
    // probableRealSize is set only together with a failure point, so a genuine or stopped drive
    // reports none.
    report.failure = FirstLoss(result);
    if (report.failure)
        report.probableRealSize = result.realBytes;
    report.probe = result;
    // A refused probe still prints its report. Its detail then becomes notTested, so the limits
    // text and the fix hint are skipped for it.
    const bool refused = result.verdict == probe::ProbeVerdict::Refused;
    console.EndStatus(slot);
    if (!report.notTested.empty()) {
        // The closing line says why; without closing lines the reason still shows.
        if (!options.closingLines)
            console.Message(slot, "Not tested: " + report.notTested);
    } else {
        console.Message(slot, ProbeReportText(drive, result));
        if (refused)
            report.notTested = result.detail;
        else {
            report.cannotSee = ProbeLimitsText();
            console.Message(slot, report.cannotSee);
        }
    }
    // The closing line comes after the report. The fix hint is added only when the probe ran and
    // left a usable area from the start of the drive.
    if (options.closingLines) {
        console.Message(slot, ClosingText(report));
        // A fake that keeps a known area from its start can be used at that size.
        if (report.notTested.empty() && ProbeFindsFixArea(result))
            console.Message(slot, FixHintText(drive, result.realBytes, result.sectorSize));
    }
}

} // namespace

std::vector<DriveReport> RunDriveProbes(os::Platform& platform, CliConsole& console,
                                        const std::vector<DriveIdentity>& drives,
                                        const ProbeRunOptions& options,
                                        const std::atomic<bool>& interrupted) {
    // Each worker gets its own slot and report. platform, options and interrupted are shared by
    // reference across all workers, and every slot prints through the same console.
    return RunOnEveryDrive(console, drives, [&](int slot, DriveReport& report) {
        ProbeDrive(platform, console, slot, report, options, interrupted);
    });
}

std::string ProbeReportText(const std::string& drive, const probe::ProbeResult& r) {
    std::string text = "Probe of " + drive + "\n";
    text += "Drive size: " + ByteCountText(r.driveBytes) + ", sectors of " +
            std::to_string(r.sectorSize) + " bytes\n";
    text += std::string("Verdict: ") + probe::ProbeVerdictName(r.verdict) + "\n";
    if (!r.detail.empty())
        text += "Why: " + r.detail + "\n";
    // The real size and last good sector appear only when the probe found a size. LastGoodSector
    // can still be empty, which prints as "none".
    if (r.HasSize()) {
        text += "Real size: " + ByteCountText(r.realBytes) + "\n";
        const std::optional<std::uint64_t> last = r.LastGoodSector();
        text += "Last good sector: " + (last ? std::to_string(*last) : std::string("none")) + "\n";
    }
    if (r.modulusBytes)
        text += "Wrap modulus: " + ByteCountText(*r.modulusBytes) + "\n";
    // A measured cache of zero prints the same as no measurement at all.
    text += "Write cache measured: " +
            (r.cacheBytes && *r.cacheBytes != 0 ? ByteCountText(*r.cacheBytes)
                                                : std::string("none seen")) +
            "\n";
    text += "Cache limit assumed: " + ByteCountText(r.cacheLimitBytes) + "\n";
    // The probe moves whole sectors; the counts are in 4 KiB blocks (rounded up), the MiB exact.
    const double mib = 1.0 / (1 << 20);
    text += FormattedText("Blocks of 4 KiB written: %" PRIu64 " (%.2f MiB), read: %" PRIu64
                          " (%.2f MiB), in ",
                          r.blocksWritten, static_cast<double>(r.bytesWritten) * mib, r.blocksRead,
                          static_cast<double>(r.bytesRead) * mib) +
            CountText(r.rounds, "round") + "\n";
    text += FormattedText("Time: %.2f s", r.seconds);
    return text;
}

bool ProbeFindsFixArea(const probe::ProbeResult& r) {
    using probe::ProbeVerdict;
    const ProbeVerdict v = r.verdict;
    // Unstable, Gone, Stopped, Refused and Genuine never give a hint. IoErrors counts only when a
    // size was found, as a good prefix.
    return r.HasSize() && (v == ProbeVerdict::Limbo || v == ProbeVerdict::WrapAround ||
                           v == ProbeVerdict::Chain || v == ProbeVerdict::IoErrors);
}

std::string ProbeLimitsText() {
    return "The probe cannot see: a write cache larger than the limit assumed; a drive that keeps "
           "the most recent writes at any address, which only a write over the whole drive "
           "exposes (corvane-cli test --deep).";
}

std::string SampleLimitsText(TestMode mode, const std::string& drive) {
    // Only TestMode::Full is named "Full"; every other mode reads as "Quick".
    return std::string("What the ") + (mode == TestMode::Full ? "Full" : "Quick") +
           " Test cannot see: a drive that wraps at a size that is not a multiple of its step "
           "between blocks, a write cache larger than what it writes before reading back, and "
           "losses past its last block. To find the real size of such a drive: corvane-cli "
           "test " +
           drive + " --probe";
}

} // namespace corvane::cli
