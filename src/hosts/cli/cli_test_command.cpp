/*
 * Provides the multi-drive "test" subcommand. AddTestCommand registers the options; each mode flag
 * sets command.mode, and CLI11 exclusions forbid combining them. TestCommand::Run first checks
 * everything that could refuse: duplicate names, --replug with several drives, a missing terminal,
 * the session, each drive, the report targets and the drives' serials. Only then does it confirm
 * and pin the drives, so a refusal never follows a write. It then runs the chosen mode on all
 * drives with one console, and may re-plug a passed drive. Last it prints a summary, files the
 * reports and prints the JSON. With --json, human text goes to stderr and stdout holds only the
 * JSON.
 */
#include <CLI/CLI.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "drives/panel_text.h"
#include "hosts/cli/cli_commands.h"
#include "hosts/cli/cli_console.h"
#include "hosts/cli/cli_deep.h"
#include "hosts/cli/cli_drive.h"
#include "hosts/cli/cli_drive_choice.h"
#include "hosts/cli/cli_probe.h"
#include "hosts/cli/cli_replug.h"
#include "hosts/cli/cli_report_files.h"
#include "hosts/cli/cli_report_json.h"
#include "hosts/cli/cli_speed.h"
#include "hosts/cli/cli_summary.h"
#include "hosts/cli/cli_terminal.h"
#include "hosts/cli/cli_test_run.h"
#include "hosts/host_platform.h"
#ifndef _WIN32
#include "hosts/drive_format.h"
#endif
#include "fake/size_text.h"
#include "sizetest/size_test_texts.h"

namespace corvane::cli {
namespace {

// Gives "a, b, c"; an empty list gives "".
std::string JoinedNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

class TestCommand {
public:
    // With --json every human message goes to stderr, leaving stdout for the single JSON document.
    TestCommand(CCorvaneApp& app, CliFrontEnd& frontEnd, const CliCommand& command)
        : app_(app), frontEnd_(frontEnd), command_(command), out_(command.json ? stderr : stdout) {}

    int Run() {
        std::vector<std::string> names;
        std::set<std::string> seen;
        for (const std::string& drive : command_.drives) {
            // Duplicates are compared by their listed names, so two spellings of one drive are
            // caught. The spelling as given is kept in names.
            if (!seen.insert(ListedName(drive)).second)
                return Refuse(ShownName(drive) + " is named more than once");
            names.push_back(drive);
        }
        // One drive at a time: the user unplugs each drive in turn, and a question about several
        // at once invites pulling the wrong one.
        if (command_.replug && names.size() > 1)
            return Refuse("--replug takes one drive at a time: test " + JoinedNames(names) +
                          " one by one");
        if (!command_.yes && !StdinIsTerminal())
            return Refuse("no terminal to ask for confirmation on; pass --yes to confirm that "
                          "everything on " +
                          JoinedNames(names) + " may be destroyed");
        // A failed session prints nothing on stderr (empty reason), but the JSON report says "no
        // drive access".
        const std::unique_ptr<CliDriveSession> session = CliDriveSession::Open(app_, frontEnd_);
        if (!session)
            return Refuse("");
        os::Platform& platform = app_.Platform();
        std::vector<ChosenDrive> chosen;
        std::string refusals;
        for (const std::string& name : names) {
            std::string why;
            // Drives already taken are passed in so TakeDrive can judge each new one against them.
            // Every refusal is collected rather than stopping at the first. Each later one is
            // prefixed the way Refuse prefixes the first, so all refused drives appear as separate
            // lines in one go.
            std::optional<ChosenDrive> taken =
                TakeDrive(*session, platform, name, command_.allowFixed, chosen, why);
            if (!taken)
                refusals += (refusals.empty() ? "" : "\ncorvane-cli: ") + why;
            else
                chosen.push_back(std::move(*taken));
        }
        // One drive that may not be tested stops the whole run before anything is written.
        if (!refusals.empty())
            return Refuse(refusals);
        // Nor is a drive destroyed when its result could not be filed as asked.
        const ReportFileOptions filing{command_.reportDir, command_.csvFile};
        if (std::string why; !CheckReportTargets(filing, why))
            return Refuse(why);
        // A drive the check could not know again after re-plugging is refused before any
        // write: by its name alone, whatever is plugged in next would be read as it.
        for (const ChosenDrive& c : chosen)
            if (command_.replug && ReplugKey(c.identity.hardware).empty())
                return Refuse(c.identity.name +
                              " gives no serial number to know it again by after re-plugging; "
                              "--replug cannot check it");

        // The flag is installed before the confirmation and pinning, and the same flag is then
        // handed to the mode's runner and the re-plug checks.
        std::atomic<bool> interrupted{false};
        InstallInterruptFlag(interrupted);
        if (const int declined = Confirm(chosen); declined != kExitOk)
            return declined;
        // A pinning failure ends the run after the confirmation but before any mode runs; its
        // progress lines go to stderr.
        if (const std::optional<std::string> refusal =
                PinConfirmed(platform, chosen, [](const std::string& line) {
                    std::fprintf(stderr, "corvane-cli: %s\n", line.c_str());
                }))
            return Refuse(*refusal);
        // Identities and pins keep the order of chosen, which the runners keep in their reports.
        std::vector<DriveIdentity> identities;
        std::vector<os::TargetPin> pins;
        for (const ChosenDrive& c : chosen) {
            identities.push_back(c.identity);
            pins.push_back(c.check.pin);
        }

        // --quiet turns status lines off. Otherwise they redraw in place when out_ allows it, and
        // print plainly when it does not.
        const StatusLine status = command_.quiet          ? StatusLine::Off
                                  : TerminalRedraws(out_) ? StatusLine::Terminal
                                                          : StatusLine::Plain;
        // The last argument is true when more than one drive runs.
        CliConsole console(out_, status, chosen.size() > 1);
        std::vector<DriveReport> reports;
        if (command_.mode == TestMode::Speed) {
            SpeedRunOptions options;
            // The label was checked when the command line was read (AddTestCommand).
            if (std::string error; !command_.speedLabel.empty())
                ParseSpeedLabel(command_.speedLabel, options.label, error);
            options.closingLines = !command_.quiet;
            reports = RunDriveSpeeds(app_.Platform(), console, identities, options, interrupted);
        } else if (command_.mode == TestMode::Deep) {
            DeepRunOptions options;
            options.stopAtFirst = command_.stopAtFirst;
            options.resume = command_.resume;
            options.closingLines = !command_.quiet;
            reports = RunDriveDeeps(app_.Platform(), console, identities, options, interrupted);
        } else if (command_.mode == TestMode::Probe) {
            ProbeRunOptions options;
            options.cacheLimitBytes = command_.cacheLimitBytes;
            options.closingLines = !command_.quiet;
            reports = RunDriveProbes(app_.Platform(), console, identities, options, interrupted);
        } else {
            TestRunOptions options;
            options.mode = command_.mode;
            options.answers = TestAnswers{command_.format, {}};
            // Pins are handed to the run only when the platform has targets.
            if (platform.targets)
                options.pins = pins;
#ifndef _WIN32
            // A real drive on Linux is formatted here, as the window does; a simulated one
            // only gets the commands.
            if (command_.format && !frontEnd_.Simulated())
                options.answers.formatter = [&platform, pins](const std::string& drive) {
                    std::optional<os::TargetPin> pin;
                    for (const os::TargetPin& p : pins)
                        if (p.drive == drive)
                            pin = p;
                    return FormatTestedDrive(platform, drive, pin).text;
                };
#endif
            options.closingLines = !command_.quiet;
            reports = RunDriveTests(app_.Platform(), console, identities, options, interrupted);
        }
        // Re-plug checks run after every mode has finished; Run has already made sure --replug
        // comes with one drive only.
        if (command_.replug)
            for (DriveReport& report : reports)
                CheckReplug(console, report, interrupted);
        // The summary table appears only for several drives and without --quiet.
        if (reports.size() > 1 && !command_.quiet)
            console.Print("\n" + SummaryTableText(reports));
        // The exit code is fixed before filing, so a filing error is reported on stderr but does
        // not change it.
        const int exitCode = WorstExitCode(reports);
        const FiledReports filed = FileReports(filing, reports, std::chrono::system_clock::now());
        if (!command_.quiet)
            for (const std::string& path : filed.written)
                console.Print("Report: " + path);
        for (const std::string& error : filed.errors)
            std::fprintf(stderr, "corvane-cli: %s\n", error.c_str());
        // The JSON report is printed last, on stdout, whatever --quiet says.
        if (command_.json)
            std::printf("%s\n", TestReportJson(reports, exitCode).c_str());
        return exitCode;
    }

private:
    // After the mode's texts: a drive whose run passed is re-plugged and read again. A run that
    // found a fault already has its verdict.
    void CheckReplug(CliConsole& console, DriveReport& report,
                     const std::atomic<bool>& interrupted) {
        // Fake and Faulty get a note that no re-plug check is needed. Any verdict other than
        // Genuine returns without a check.
        const Verdict found = report.modeVerdict();
        if (found == Verdict::Fake || found == Verdict::Faulty)
            console.Print("Re-plug check: not needed: the test already found " +
                          report.identity.name + " " + VerdictName(found) + ".");
        if (found != Verdict::Genuine)
            return;
        // The check's result is stored in the report, so the summary, the files and the JSON that
        // follow can include it.
        report.replug =
            RunReplugCheck(app_.Platform(), console, report,
                           std::chrono::seconds(command_.replugTimeoutSeconds), interrupted);
        console.Print(ReplugResultText(report.identity.name, *report.replug));
    }

    // Always returns kExitNoTest. An empty reason prints nothing on stderr, and with --json the
    // report still gets "no drive access" as its reason.
    int Refuse(const std::string& why) {
        if (!why.empty())
            std::fprintf(stderr, "corvane-cli: %s\n", why.c_str());
        if (command_.json)
            std::printf(
                "%s\n",
                TestReportJson({}, kExitNoTest, why.empty() ? "no drive access" : why).c_str());
        return kExitNoTest;
    }

    // Asks once for every drive, naming each; with --yes the answer is printed instead.
    // Returns kExitOk when confirmed.
    int Confirm(const std::vector<ChosenDrive>& chosen) {
        const std::string text = DestroyedDrivesText(chosen) + "\n" + kConfirmText;
        const std::string prompt = std::string(kConfirmCaption);
        // With --yes the question and the answer are written to the output, so the record shows
        // what was confirmed. The output is flushed so this appears before any progress lines.
        if (command_.yes) {
            std::fprintf(out_, "%s\n%s [Yes]\n", text.c_str(), prompt.c_str());
            std::fflush(out_);
            return kExitOk;
        }
        // Asked where the person at the terminal sees it, also when stdout is piped.
        std::FILE* ask = IsTerminal(out_) ? out_ : stderr;
        std::fprintf(ask, "%s\n", text.c_str());
        // Only an explicit yes goes on. Cancelling and answering no are both refused, with
        // different messages.
        switch (AskYesNo(prompt + " [y/N] ", ask)) {
        case Answer::Yes:
            return kExitOk;
        case Answer::Cancelled:
            return Refuse("cancelled; nothing was written");
        case Answer::No:
            break;
        }
        return Refuse("not confirmed; nothing was written");
    }

    CCorvaneApp& app_;
    CliFrontEnd& frontEnd_;
    const CliCommand& command_;
    std::FILE* out_;
};

} // namespace

void AddTestCommand(CLI::App& cli, CliCommand& command) {
    CLI::App* test = cli.add_subcommand(
        "test", "run the destructive size test on one or more drives at once (everything on "
                "them is destroyed)");
    test->add_option("drives", command.drives,
                     "the drives, as list shows them (E:, sdb), device paths or image files")
        ->required();
    test->add_flag_callback(
        "--full", [&command] { command.mode = TestMode::Full; },
        "the Full Test (a block every 1 MiB) instead of "
        "the Quick Test");
    test->add_flag("--yes", command.yes, "answer Yes to the confirmation");
    test->add_flag("--format", command.format,
                   "answer Yes to the format offer (on Linux a tested drive then gets one "
                   "partition with an exFAT file system)");
    test->add_flag("--allow-fixed", command.allowFixed,
                   "allow drives the system does not call removable");
    test->add_flag("--json", command.json,
                   "print one JSON report on stdout; messages and progress go to stderr");
    test->add_flag("--quiet,-q", command.quiet,
                   "no status lines, closing lines or summary: only the messages and errors");
    test->add_flag_callback(
        "--probe", [&command] { command.mode = TestMode::Probe; },
        "the probe: the exact real size of a fake from few blocks");
    test->add_option_function<std::string>(
            "--cache-limit",
            [&command](const std::string& text) {
                std::uint64_t bytes = 0;
                std::string error;
                // The size must parse as a whole size and be at least 4096 bytes; anything else is
                // rejected while the command line is read.
                if (!fake::ParseSize(text, bytes, error, fake::kWholeSize) || bytes < 4096)
                    throw CLI::ValidationError("--cache-limit",
                                               "'" + text +
                                                   "' is not a size of 4 KiB or more "
                                                   "(such as 128MiB or 1GiB)");
                command.cacheLimitBytes = bytes;
            },
            "with --probe: the largest write cache the probe empties (default 1GiB)")
        ->needs("--probe");
    test->get_option("--probe")->excludes("--full");
    test->add_flag_callback(
        "--deep", [&command] { command.mode = TestMode::Deep; },
        "the deep test: every block of the drive written at the device's speed and "
        "read back");
    test->add_flag("--stop-at-first", command.stopAtFirst,
                   "with --deep: end at the first block that does not read back as written")
        ->needs("--deep");
    test->add_flag("--resume", command.resume,
                   "with --deep: go on with the stopped deep run of the same drive")
        ->needs("--deep");
    // Each mode flag overwrites command.mode, so these exclusions are what keep a command line to
    // one mode.
    test->get_option("--deep")->excludes("--full")->excludes("--probe");
    test->add_flag_callback(
        "--speed", [&command] { command.mode = TestMode::Speed; },
        "the speed test: sequential windows over the whole drive and random 4 KiB transfers, "
        "judged against the classes printed on cards");
    test->add_option_function<std::string>(
            "--label",
            [&command](const std::string& text) {
                std::vector<const speed::SpeedClass*> classes;
                std::string error;
                if (!ParseSpeedLabel(text, classes, error))
                    throw CLI::ValidationError("--label", error);
                // Only the raw text is kept; Run parses it again into classes.
                command.speedLabel = text;
            },
            "with --speed: the classes the package claims, such as C10,U3,V30,A1; the verdict "
            "and the exit code say whether the drive lives up to them")
        ->needs("--speed");
    test->get_option("--speed")->excludes("--full")->excludes("--probe")->excludes("--deep");
    test->add_option("--report-dir", command.reportDir,
                     "file each drive's JSON and one-page HTML report (with the map or speed "
                     "picture) in this folder, named by serial number and time; made when "
                     "missing, never replacing a file")
        ->type_name("DIR");
    test->add_option("--csv", command.csvFile,
                     "add one row per drive (identity, mode, verdict, sizes, speeds, time) to "
                     "this CSV table, with a header when the file is new")
        ->type_name("FILE");
    test->add_flag("--replug", command.replug,
                   "after the test, unplug the drive and plug it in again when asked: a sample of "
                   "what the test wrote is read back, which exposes a drive that keeps data only "
                   "until power-off");
    test->add_option("--replug-timeout", command.replugTimeoutSeconds,
                     "with --replug: how long to wait for the drive to come back, in seconds "
                     "(default 300)")
        ->check(CLI::Range(1u, 86400u))
        ->needs("--replug");
    test->callback([&command] { command.kind = CliCommand::Kind::Test; });
}

int RunTestCommand(CCorvaneApp& app, CliFrontEnd& frontEnd, const CliCommand& command) {
    // Each call builds a fresh TestCommand, whose state lives only for this one run.
    return TestCommand(app, frontEnd, command).Run();
}

} // namespace corvane::cli
