/*
 * Builds the terminal's text pieces: counts with plurals, clock times, rates, the status line
 * drawn while a drive runs and the closing line once it has ended. The status line works only from
 * the block counts and seconds in StatusFigures. The closing line uses the probe, deep or speed
 * wording when the report carries such a result and its run ran, and otherwise goes by the
 * report's verdict. Numbers go through snprintf into fixed buffers, so each piece is cut at its
 * buffer's size.
 */
#include "hosts/cli/cli_texts.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "drives/panel_text.h"
#include "hosts/cli/cli_hardware_identity.h"
#include "hosts/cli/cli_speed.h"

namespace corvane::cli {
namespace {

// Output longer than 127 characters is cut by snprintf.
std::string Printed(const char* format, auto... values) {
    char text[128];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

const char* PassName(TestPass pass) {
    return pass == TestPass::Write ? "write" : "verify";
}

std::string BlocksDone(const DriveReport& r) {
    return CountText(r.blocksWritten, "block") + " written, " +
           CountText(r.blocksVerified, "block") + " verified";
}

} // namespace

std::string CountText(std::uint64_t count, const std::string& singular) {
    return std::to_string(count) + " " + singular + (count == 1 ? "" : "s");
}

std::string ClockText(double seconds) {
    // Written as !(x >= 0), so a NaN is caught along with negatives and shown as 0:00.
    if (!(seconds >= 0))
        seconds = 0;
    const auto whole = static_cast<unsigned long long>(seconds);
    // Below an hour only minutes and seconds are shown: 75 s gives "1:15", while 3725 s gives
    // "1:02:05".
    if (whole < 3600)
        return Printed("%llu:%02llu", whole / 60, whole % 60);
    return Printed("%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60, whole % 60);
}

std::string RateText(double bytesPerSecond) {
    // Negative, NaN and infinite rates all print as 0.0 MB/s.
    if (!(bytesPerSecond >= 0) || std::isinf(bytesPerSecond))
        bytesPerSecond = 0;
    return Printed("%.1f MB/s", bytesPerSecond / 1e6);
}

std::string FineRateText(double bytesPerSecond) {
    return Printed("%.2f MB/s", bytesPerSecond / 1e6);
}

std::string StatusLineText(const StatusFigures& f, int columns) {
    const std::uint64_t inPass = f.pass == TestPass::Write ? f.blocksWritten : f.blocksVerified;
    // Percent counts only the current pass: 50 of 100 blocks written is 50%.
    const std::uint64_t percent = f.blocksPerPass == 0 ? 0 : inPass * 100 / f.blocksPerPass;
    const std::uint64_t done = f.blocksWritten + f.blocksVerified;
    const std::uint64_t all = 2 * f.blocksPerPass;
    std::string left = "--:--";
    // Time left scales the elapsed time by the work still to do over the work done across both
    // passes. With 100 blocks per pass, 50 written and 10 s gone, all is 200 and done is 50, so 10
    // × 150 / 50 = 30 s, shown as "0:30". With nothing done yet it stays "--:--".
    if (done > 0 && f.seconds > 0 && all >= done)
        left = ClockText(f.seconds * static_cast<double>(all - done) / static_cast<double>(done));
    std::string line = f.drive + "  " + PassName(f.pass) + " pass " + std::to_string(percent) +
                       "%  " +
                       RateText(f.seconds > 0 ? static_cast<double>(f.bytesMoved) / f.seconds : 0) +
                       "  " + ClockText(f.seconds) + " elapsed  " + left + " left";
    // An 80-column terminal keeps 79 characters, and any width of 1 or less still keeps one.
    const std::size_t fit = columns > 1 ? static_cast<std::size_t>(columns - 1) : 1;
    if (line.size() > fit)
        line.resize(fit);
    return line;
}

std::string ClosingLineText(const DriveReport& r) {
    const std::string took = " in " + DurationText(r.seconds);
    // A probe, deep or speed result sets the wording only if the run actually ran. Otherwise the
    // size-test verdict below is used.
    if (r.probe && r.ran()) {
        // The probe's blocks are its 4 KiB probe blocks, written and read back.
        std::string text = std::string("Probe: ") + probe::ProbeVerdictName(r.probe->verdict);
        if (r.probe->HasSize())
            text += ", real size " + FormatSize(r.probe->realBytes);
        return text + took + ": " + CountText(r.blocksWritten, "block") + " written, " +
               CountText(r.blocksVerified, "block") + " read";
    }
    if (r.deep && r.ran()) {
        // The deep test's blocks are its 4 KiB blocks, written and read back.
        std::string text = std::string("Deep: ") + deep::DeepVerdictName(r.deep->verdict);
        // A stopped deep run names its pass and next block so it can be resumed. Otherwise only a
        // first loss, if there is one, is added.
        if (r.deep->verdict == deep::DeepVerdict::Stopped)
            text += std::string(" in the ") +
                    (r.deep->pass == deep::DeepPass::Write ? "write" : "verify") +
                    " pass at block " + std::to_string(r.deep->nextBlock) + " of " +
                    std::to_string(r.deep->blocks) + " (resumable)";
        else if (r.deep->firstLoss)
            text += ", first loss after writing " + FormatSize(r.deep->firstLoss->writtenBytes);
        return text + took + ": " + CountText(r.blocksWritten, "block") + " written, " +
               CountText(r.blocksVerified, "block") + " read";
    }
    if (r.speed && r.ran())
        return SpeedClosingText(r) + took;
    switch (r.verdict()) {
    case Verdict::Genuine:
        return "Completed" + took + ": " + BlocksDone(r) + ", " +
               FormatSize(r.identity.reportedSize) + " tested";
    case Verdict::Stopped: {
        const std::uint64_t at = r.pass == TestPass::Write ? r.blocksWritten : r.blocksVerified;
        return "Stopped at block " + std::to_string(at) + " of " + std::to_string(r.blocksPerPass) +
               " of the " + PassName(r.pass) + " pass" + took + ": " + BlocksDone(r);
    }
    case Verdict::Fake:
    case Verdict::Faulty: {
        std::string where = "Failed";
        if (r.failure) {
            // Block numbers count from 1 and come from the failing sector divided by the step:
            // sector 2048 with a step of 1024 is block 3. A zero step reports block 0.
            const std::uint64_t block =
                r.stepSectors == 0 ? 0 : r.failure->sector / r.stepSectors + 1;
            where += " at " + FormatSize(r.failure->bytes) + " (block " + std::to_string(block) +
                     " of " + std::to_string(r.blocksPerPass) + " of the " +
                     PassName(r.failure->pass) + " pass)";
        }
        return where + took + ": " + BlocksDone(r);
    }
    case Verdict::NotTested:
        break;
    }
    // The reason is added only when one was set for the report.
    return "Not tested" + (r.notTested.empty() ? std::string() : ": " + r.notTested);
}

std::string ClosingText(const DriveReport& report) {
    const std::string identity = IdentityLineText(report.identity.hardware);
    return ClosingLineText(report) + (identity.empty() ? "" : "\n" + identity);
}

std::string ByteCountText(std::uint64_t bytes) {
    char text[96];
    // Counts of 1 GiB and above are shown in GiB and smaller ones in MiB, e.g. 1073741824 bytes
    // gives "(1.00 GiB)".
    if (bytes >= (1ULL << 30))
        std::snprintf(text, sizeof text, "%" PRIu64 " bytes (%.2f GiB)", bytes,
                      static_cast<double>(bytes) / (1ULL << 30));
    else
        std::snprintf(text, sizeof text, "%" PRIu64 " bytes (%.2f MiB)", bytes,
                      static_cast<double>(bytes) / (1ULL << 20));
    return text;
}

} // namespace corvane::cli
