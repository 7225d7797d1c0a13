/*
 * Runs the size test on several drives at once from the terminal. Each drive gets a DriveRun that
 * bundles its report, its CliTestView and its CTestRunControl, and every run is started before any
 * is waited on. The main thread then polls every worker in turn and passes an interrupt on as one
 * Stop Test to all runs. Finish fills in what the worker could not: the outcome, the time when the
 * view never ended, the not-tested reason and, for a genuine drive, what the sample cannot see.
 * Reports come back in the drives' order, and WorstExitCode folds them into one exit code.
 */
#include "hosts/cli/cli_test_run.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "hosts/cli/cli_front_end.h"
#include "hosts/cli/cli_probe.h"
#include "hosts/cli/cli_texts.h"
#include "sizetest/run_control.h"

namespace corvane::cli {
namespace {

// Wait per worker per sweep. With one drive the wait is five times this, 100 ms, since no other
// worker needs checking.
constexpr auto kPoll = std::chrono::milliseconds(20);

// One drive's run: its report, the view that fills it and the control that owns its worker.
struct DriveRun {
    // Members are built in declaration order, so report exists before view takes a reference to
    // it, and view exists before control takes it. Reordering the fields would hand out references
    // to unbuilt objects.
    DriveRun(os::Platform& platform, CliConsole& console, const DriveIdentity& identity,
             const TestRunOptions& options)
        : slot(console.AddDrive(identity.name)), view(options.answers, console, slot, report),
          control(platform, view) {
        report.identity = identity;
        report.mode = options.mode;
        sectorSize.store(identity.sectorSize);
        // When several pins name the same drive, the last one wins.
        for (const os::TargetPin& p : options.pins)
            if (p.drive == identity.name)
                pin = p;
    }

    int slot;
    DriveReport report;
    CliTestView view;
    CTestRunControl control;
    std::optional<os::TargetPin> pin;
    std::atomic<std::uint32_t> sectorSize{0};
    std::chrono::steady_clock::time_point started{};
    bool done = false;
};

void Finish(DriveRun& run, CliConsole& console, const TestRunOptions& options) {
    run.done = true;
    // An empty outcome is read as a drive that reports no sectors.
    run.report.outcome = run.control.LastOutcome();
    // The view's own time, set when the run went idle, is kept. Only a run that never got there is
    // timed from its start here.
    if (!run.view.Ended())
        run.report.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - run.started).count();
    if (!run.report.outcome)
        run.report.notTested = "the drive reports no sectors";
    else if (*run.report.outcome == SizeTestOutcome::NoVolume)
        run.report.notTested = "the drive could not be opened for the test";
    else if (*run.report.outcome == SizeTestOutcome::NoBuffer)
        run.report.notTested = "no memory for the test block";
    console.EndStatus(run.slot);
    // A pass is a sample's pass: what it cannot see follows its own texts.
    if (run.report.outcome == SizeTestOutcome::Genuine) {
        run.report.written =
            SizeTestWrittenBlocks(run.report.blocksVerified, run.report.stepSectors, kBlockSectors,
                                  run.sectorSize.load());
        run.report.cannotSee = SampleLimitsText(options.mode, run.report.identity.name);
        console.Message(run.slot, run.report.cannotSee);
    }
    if (options.closingLines)
        console.Message(run.slot, ClosingText(run.report));
}

} // namespace

std::vector<DriveReport> RunDriveTests(os::Platform& platform, CliConsole& console,
                                       const std::vector<DriveIdentity>& drives,
                                       const TestRunOptions& options,
                                       const std::atomic<bool>& interrupted) {
    // Each run is held by pointer because a DriveRun holds an atomic and a view with a mutex, and
    // its members refer to one another, so it must never move.
    std::vector<std::unique_ptr<DriveRun>> runs;
    for (const DriveIdentity& identity : drives)
        runs.push_back(std::make_unique<DriveRun>(platform, console, identity, options));
    for (auto& run : runs) {
        run->control.OnTestMode(RadioIndex(options.mode));
        run->started = std::chrono::steady_clock::now();
        run->control.StartConfirmed(run->report.identity.name, run->sectorSize, run->pin);
    }
    bool stopped = false;
    for (std::size_t left = runs.size(); left > 0;) {
        // The stop is sent only once. Later sweeps just keep waiting for the workers to end.
        if (interrupted.load() && !stopped) {
            for (auto& run : runs)
                run->control.OnStopTest(); // Stop Test: each run ends at its next block
            stopped = true;
        }
        for (auto& run : runs) {
            // A finished run is skipped, so Finish runs once per drive and left counts down to
            // zero.
            if (run->done || !run->control.WaitForWorker(runs.size() == 1 ? 5 * kPoll : kPoll))
                continue;
            Finish(*run, console, options);
            --left;
        }
    }
    std::vector<DriveReport> reports;
    for (auto& run : runs)
        reports.push_back(run->report);
    return reports;
}

// Empty reports give kExitOk. Otherwise the largest code wins, so the worst drive decides the
// process's exit code.
int WorstExitCode(const std::vector<DriveReport>& reports) {
    int worst = kExitOk;
    for (const DriveReport& r : reports)
        worst = std::max(worst, r.exitCode());
    return worst;
}

} // namespace corvane::cli
