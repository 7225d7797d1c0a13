/*
 * Runs the speed test on each chosen drive and turns the result into console text, a closing line
 * and report fields. RunDriveSpeeds hands each drive to MeasureDrive through RunOnEveryDrive,
 * which gives it a console slot. MeasureDrive reads the size, opens the volume, runs the speed
 * engine with stop and progress callbacks, and stores the result in the DriveReport.
 * SpeedReportText and SpeedClosingText only read a stored result. ParseSpeedLabel and
 * SpeedLabelText convert a label between comma-separated text and class pointers.
 */
#include "hosts/cli/cli_speed.h"

#include <chrono>
#include <cinttypes>
#include <memory>

#include "drives/drive_queries.h"
#include "drives/panel_text.h"
#include "hosts/cli/cli_drive_workers.h"
#include "hosts/cli/cli_texts.h"
#include "sizetest/raw_sector_access.h"
#include "sizetest/size_test_texts.h"
#include "speed/speed_engine.h"

namespace corvane::cli {
namespace {

using speed::SpeedPhase;
using speed::SpeedResult;

// Strips only spaces, not tabs or other white space.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

const char* PhaseText(SpeedPhase phase) {
    switch (phase) {
    case SpeedPhase::Sizing:
        return "choosing the transfer size";
    case SpeedPhase::WriteWindows:
        return "writing windows";
    case SpeedPhase::ReadWindows:
        return "reading windows";
    case SpeedPhase::RandomReads:
        return "random reads";
    case SpeedPhase::RandomWrites:
        return "random writes";
    }
    // An unlisted phase gives empty text.
    return "";
}

// A direction with no window rates prints a single line. The longest transfer and the slow-down
// are added only when the engine found them, and "%ss" yields writes or reads.
std::string DirectionText(const char* name, const speed::DirectionFigures& d) {
    if (d.windowRates.empty())
        return FormattedText("Sequential %s: not measured\n", name);
    std::string text = FormattedText("Sequential %s: median ", name) + FineRateText(d.median) +
                       ", 5th percentile " + FineRateText(d.percentile5) + ", minimum " +
                       FineRateText(d.minimum) + "\n";
    if (d.longest)
        text += FormattedText("Longest %s: %.3f s for %" PRIu32 " bytes at byte %" PRIu64 " (",
                              name, d.longest->seconds, d.longest->bytes, d.longest->offset) +
                FormatSize(d.longest->offset) + ")\n";
    if (d.slowDown)
        text += FormattedText("Slows down: %ss drop from ", name) +
                FineRateText(d.slowDown->rateBefore) + " to " +
                FineRateText(d.slowDown->rateAfter) + " from byte " +
                std::to_string(d.slowDown->offset) + " (" + FormatSize(d.slowDown->offset) +
                "), after " + FormatSize(d.slowDown->movedBefore) + " " +
                (std::string(name) == "write" ? "written" : "read") + " in the test\n";
    return text;
}

// One drive's speed test, on a thread of its own.
void MeasureDrive(os::Platform& platform, CliConsole& console, int slot, DriveReport& report,
                  const SpeedRunOptions& options, const std::atomic<bool>& interrupted) {
    const std::string& drive = report.identity.name;
    report.mode = TestMode::Speed;
    report.speedLabel = options.label;
    report.started = std::chrono::system_clock::now();
    const auto began = std::chrono::steady_clock::now();
    SpeedResult result;
    // The size query fills in the sector size through this atomic. A zero there, like a zero size,
    // means the drive cannot be tested.
    std::atomic<std::uint32_t> sectorSize{0};
    const std::uint64_t size = GetDriveBytes(*platform.drives, drive, sectorSize);
    std::unique_ptr<os::IRawVolume> volume;
    if (size == 0 || sectorSize.load() == 0)
        report.notTested = "the size of the drive cannot be read";
    else if (!(volume = OpenTestVolume(*platform.drives, drive)))
        report.notTested = "the drive could not be opened for the speed test";
    // volume is set only when the size, the sector size and the open all succeeded. A failed drive
    // skips the run and keeps a default result.
    if (volume) {
        speed::SpeedOptions speedOptions;
        speedOptions.stopRequested = [&interrupted] { return interrupted.load(); };
        // The console keeps the status lines' pace, as for every mode.
        console.StartStatus(slot);
        // The engine calls this during the run. StatusDue drops calls that come sooner than the
        // console's pace, so the line is built only when it will be shown.
        speedOptions.progress = [&](const speed::SpeedProgress& p) {
            if (!console.StatusDue(slot))
                return;
            const auto now = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(now - began).count();
            std::string line = drive + "  speed: " + PhaseText(p.phase);
            // total is zero in phases without a count, and then only the phase name is shown.
            if (p.total != 0)
                line += " " + std::to_string(p.done) + "/" + std::to_string(p.total);
            console.ShowStatus(slot, line + "  " + ClockText(seconds) + " elapsed");
        };
        result = speed::RunSpeed(*volume, size, sectorSize.load(), ClockOf(platform), speedOptions);
        // Unlocked and released as soon as the run ends, before any text is printed.
        volume->Unlock();
        volume.reset();
        // A refused run counts as not tested, with the engine's detail as the reason.
        if (result.verdict == speed::SpeedVerdict::Refused)
            report.notTested = result.detail;
    }
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // The result is stored even when nothing ran, so later code can read report.speed for every
    // speed report.
    report.speed = result;
    // Only a measured run with windows of at least 4096 bytes records which blocks it wrote.
    if (result.verdict == speed::SpeedVerdict::Measured && result.windowBytes >= 4096)
        report.written = SpeedWrittenBlocks(result.places, result.windowBytes);
    console.EndStatus(slot);
    if (!report.notTested.empty()) {
        // With closing lines on, the not-tested reason is left to the closing text instead of a
        // separate message.
        if (!options.closingLines)
            console.Message(slot, "Not tested: " + report.notTested);
    } else {
        console.Message(slot, SpeedReportText(drive, report.identity.bus, result, options.label,
                                              options.labelHow));
    }
    if (options.closingLines)
        console.Message(slot, ClosingText(report));
}

} // namespace

// Splits on commas and looks up each trimmed name: "a, b" gives two lookups, and a trailing comma
// gives an empty name. classes is replaced only when every name is found, and is left as it was on
// error.
bool ParseSpeedLabel(const std::string& text, std::vector<const speed::SpeedClass*>& classes,
                     std::string& error) {
    std::vector<const speed::SpeedClass*> read;
    std::size_t from = 0;
    while (from <= text.size()) {
        // find returns npos after the last comma, and min clamps it to the end. from then becomes
        // text.size() + 1, which ends the loop.
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string name = Trimmed(text.substr(from, comma - from));
        const speed::SpeedClass* c = speed::FindSpeedClass(name);
        if (c == nullptr) {
            error = "'" + name + "' is not a class (" + speed::SpeedClassNames() + ")";
            return false;
        }
        read.push_back(c);
        from = comma + 1;
    }
    classes = std::move(read);
    return true;
}

// Needs report.speed set. The stop and error verdicts are checked first. Any other verdict prints
// the two medians and the IOPS, read before write.
std::string SpeedClosingText(const DriveReport& report) {
    const SpeedResult& r = *report.speed;
    if (r.verdict == speed::SpeedVerdict::Stopped)
        return "Speed: stopped before every figure was taken";
    if (r.verdict == speed::SpeedVerdict::IoError)
        return "Speed: failed, " + r.detail;
    if (r.verdict == speed::SpeedVerdict::Unmeasurable)
        return "Speed: not measured, " + r.detail;
    std::string text =
        "Speed: write " + FineRateText(r.write.median) + ", read " + FineRateText(r.read.median) +
        FormattedText(" (medians), %.0f and %.0f IOPS", r.read.Iops(), r.write.Iops());
    if (report.speedLabel.empty())
        return text + ", no label given";
    const bool livesUp = speed::JudgeLabel(report.speedLabel, r).livesUp;
    return text + "; label " + SpeedLabelText(report.speedLabel) +
           (livesUp ? ": lives up to it" : ": falls short of it");
}

std::string SpeedLabelText(const std::vector<const speed::SpeedClass*>& label) {
    std::string text;
    for (const speed::SpeedClass* c : label)
        text += (text.empty() ? "" : ", ") + std::string(c->name);
    return text;
}

// True for every bus except sd and mmc in any letter case, an empty bus included. Only a card on
// its own bus is measured where the classes are defined.
bool SpeedThroughReader(const std::string& bus) {
    std::string lower;
    for (char c : bus)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower != "sd" && lower != "mmc";
}

std::string SpeedReportText(const std::string& drive, const std::string& bus, const SpeedResult& r,
                            const std::vector<const speed::SpeedClass*>& label,
                            const std::string& labelHow) {
    std::string text = "Speed of " + drive + "\n";
    text += "Drive size: " + ByteCountText(r.driveBytes) + ", sectors of " +
            std::to_string(r.sectorSize) + " bytes\n";
    if (SpeedThroughReader(bus))
        text += "Measured through " + (bus.empty() ? std::string("an unknown bus") : bus) +
                ", not the card's own bus, where the classes are defined: the figures are "
                "indicative.\n";
    // Sizes are shifted down to MiB and KiB and so round down: a 1572864-byte window shows as 1
    // MiB.
    text += FormattedText(
        "Sequential: %" PRIu64 " windows of %" PRIu32 " MiB spread over the drive, in "
        "transfers of %" PRIu32 " KiB; random: %" PRIu32 " KiB at queue depth 1, %.1f s each way\n",
        static_cast<std::uint64_t>(r.places.size()), r.windowBytes >> 20, r.transferBytes >> 10,
        r.randomBytes >> 10, r.randomSeconds);
    if (r.verdict == speed::SpeedVerdict::IoError)
        text += "Ended: " + r.detail + "\n";
    else if (r.verdict == speed::SpeedVerdict::Stopped)
        text += "Stopped before every figure was taken.\n";

    // Figures past what any drive can do are not shown as figures.
    if (r.verdict == speed::SpeedVerdict::Unmeasurable)
        return text + "Not measured: " + r.detail + "; no class is judged.";
    text += DirectionText("write", r.write);
    text += DirectionText("read", r.read);
    text += FormattedText("Random %" PRIu32 " KiB: read %.0f IOPS, write %.0f IOPS\n",
                          r.randomBytes >> 10, r.read.Iops(), r.write.Iops());
    // An incomplete run shows its figures but gets no class judgement.
    if (!r.Complete())
        return text + "No class judged: the test did not end.";
    text += "Classes (sequential write judged on the 5th percentile, " +
            FineRateText(speed::JudgedWriteRate(r)) + "):\n";
    for (const speed::ClassJudgement& j : speed::JudgeAll(r))
        text += FormattedText("  %-4s %-30s ", j.cls->name, j.cls->family) +
                (j.meets ? std::string("meets") : "falls short (" + j.shortfall + ")") + "\n";
    if (label.empty())
        return text + "Label: none given (" + labelHow + "): nothing to hold the drive against.";
    const speed::LabelJudgement held = speed::JudgeLabel(label, r);
    text += "Label " + SpeedLabelText(label) + ": ";
    if (held.livesUp)
        return text + "the drive lives up to it.";
    text += "the drive falls short of it:";
    for (const speed::ClassJudgement& j : held.shortOf)
        text += std::string(" ") + j.cls->name + " (" + j.shortfall + ");";
    // Drops the last ';' so that the list ends with '.'.
    text.pop_back();
    return text + ".";
}

std::vector<DriveReport> RunDriveSpeeds(os::Platform& platform, CliConsole& console,
                                        const std::vector<DriveIdentity>& drives,
                                        const SpeedRunOptions& options,
                                        const std::atomic<bool>& interrupted) {
    // Returns the reports RunOnEveryDrive gathers, one per drive, each filled by MeasureDrive in
    // its own console slot.
    return RunOnEveryDrive(console, drives, [&](int slot, DriveReport& report) {
        MeasureDrive(platform, console, slot, report, options, interrupted);
    });
}

} // namespace corvane::cli
