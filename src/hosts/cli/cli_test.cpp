/*
 * Provides the single-drive "test" subcommand. AddTestCommand registers its options, and
 * RunTestCommand carries it out: it refuses when no confirmation can be asked, opens a drive
 * session, and picks the drive through ChooseDrive. It then refuses a mounted target, and either
 * hands the drive to the probe or runs CTestRunControl with a CliTestView. The worker is polled so
 * that an interrupt can ask for a stop. Its outcome becomes the exit code. The session state
 * follows the run through the control's start and end callbacks.
 */
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "hosts/cli/cli_commands.h"
#include "hosts/cli/cli_drive.h"
#include "hosts/cli/cli_probe.h"
#include "hosts/cli/cli_terminal.h"
#include "hosts/cli/cli_test_view.h"
#include "hosts/host_platform.h"
#include "os/sim/sim_bay_text.h"
#include "sizetest/run_control.h"

namespace corvane {
namespace {

// How long each WaitForWorker call waits before the interrupt flag is looked at again.
constexpr auto kInterruptPoll = std::chrono::milliseconds(100);

// Prints the reason on stderr with the program's prefix and returns kExitNoTest, the same code as
// a run that never started.
int Refuse(const std::string& why) {
    std::fprintf(stderr, "corvane-cli: %s\n", why.c_str());
    return kExitNoTest;
}

// No outcome and the two setup failures (no buffer, no volume) all count as no test; Aborted
// counts as stopped.
int ExitCodeOf(std::optional<SizeTestOutcome> outcome) {
    if (!outcome)
        return kExitNoTest;
    switch (*outcome) {
    case SizeTestOutcome::Genuine:
        return kExitGenuine;
    case SizeTestOutcome::FailureReported:
        return kExitFailure;
    case SizeTestOutcome::Aborted:
        return kExitStopped;
    case SizeTestOutcome::NoBuffer:
    case SizeTestOutcome::NoVolume:
        return kExitNoTest;
    }
    // Reached only for a value outside the listed enumerators.
    return kExitNoTest;
}

// The drive to test: the listed drive of that name, or (with --allow-fixed) a drive the
// system knows but does not call removable, named as given.
std::shared_ptr<CDevice> ChooseDrive(CliDriveSession& session, os::IDriveSystem& drives,
                                     const CliCommand& command, std::string& why) {
    // The session's listed drives are searched first. A match is selected in the view and the
    // state as a user's choice would be, and the state's current device is returned.
    const std::string wanted = ListedName(command.drive);
    const auto& list = session.state.m_DeviceList;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->m_drive == wanted) {
            session.view.ComboSetCurSel(static_cast<int>(i));
            session.state.OnDriveSelChange();
            return session.state.m_pDevice;
        }
    }
    // A drive not on the list is judged by its OS type: missing, unknown and remote drives are
    // refused outright.
    const os::DriveType type = drives.GetDriveType(command.drive);
    if (type == os::kDriveNoRootDir || type == os::kDriveUnknown || type == os::kDriveRemote) {
        why = command.drive + " is not a drive this machine has (corvane-cli list shows the "
                              "removable ones)";
        return nullptr;
    }
    // Any other type that is not removable needs --allow-fixed.
    if (type != os::kDriveRemovable && !command.allowFixed) {
        why = command.drive + " is not a removable drive; pass --allow-fixed to test it anyway "
                              "(everything on it will be destroyed)";
        return nullptr;
    }
    // The unlisted drive gets a device that holds only its name, and becomes the state's current
    // device. The sector size falls back to 512 only when none is set yet.
    auto device = std::make_shared<CDevice>();
    device->m_drive = command.drive;
    session.state.m_pDevice = device;
    if (session.state.m_nSectorSize.load() == 0)
        session.state.m_nSectorSize.store(512);
    return device;
}

} // namespace

void AddTestCommand(CLI::App& cli, CliCommand& command) {
    CLI::App* test = cli.add_subcommand(
        "test", "run the destructive size test on a drive (everything on it is destroyed)");
    test->add_option("drive", command.drive,
                     "the drive, as list shows it (E:, sdb), a device path or an image file")
        ->required();
    test->add_flag("--full", command.full,
                   "the Full Test (a block every 1 MiB) instead of "
                   "the Quick Test");
    test->add_flag("--yes", command.yes, "answer Yes to the confirmation");
    test->add_flag("--format", command.format, "answer Yes to the format offer");
    test->add_flag("--allow-fixed", command.allowFixed,
                   "allow a drive the system does not call removable");
    test->add_flag("--probe", command.probe,
                   "the probe: the exact real size of a fake from few blocks");
    test->add_option_function<std::string>(
            "--cache-limit",
            [&command](const std::string& text) {
                // A text that does not parse, or a size under 4096 bytes, is rejected while the
                // command line is read, so the run never sees it.
                const std::optional<std::uint64_t> bytes = os::sim::ParseBaySize(text);
                if (!bytes || *bytes < 4096)
                    throw CLI::ValidationError("--cache-limit",
                                               "'" + text + "' is not a size of 4 KiB or more "
                                               "(such as 128MiB or 1GiB)");
                command.cacheLimitBytes = *bytes;
            },
            "with --probe: the largest write cache the probe empties (default 128MiB)")
        ->needs("--probe");
    // The probe and the Full Test cannot be asked for together.
    test->get_option("--probe")->excludes("--full");
    test->callback([&command] { command.kind = CliCommand::Kind::Test; });
}

int RunTestCommand(CCorvaneApp& app, CliFrontEnd& frontEnd, const CliCommand& command) {
    // Without --yes the confirmation must be asked on a terminal, and this is checked before any
    // drive is opened.
    if (!command.yes && !cli::StdinIsTerminal())
        return Refuse("no terminal to ask for confirmation on; pass --yes to confirm that "
                      "everything on " +
                      command.drive + " may be destroyed");
    const std::unique_ptr<CliDriveSession> session = CliDriveSession::Open(app, frontEnd);
    if (!session)
        return kExitNoTest;
    os::IDriveSystem& drives = *app.Platform().drives;
    std::string why;
    const std::shared_ptr<CDevice> device = ChooseDrive(*session, drives, command, why);
    if (!device)
        return Refuse(why);
    // Simulated drives share no names with the machine's own, whose mounts say nothing of them.
    if (std::getenv(kSimBayVariable) == nullptr) {
        if (const auto refusal = RefuseMountedTarget(device->m_drive))
            return Refuse(*refusal);
    }

    // The probe returns here, before any run control or view is made.
    if (command.probe)
        return RunProbeTest(app, device->m_drive, command);

    cli::CliTestView view(cli::TestAnswers{command.yes, command.format},
                          cli::StdoutIsTerminal() ? cli::StatusLine::Terminal
                                                  : cli::StatusLine::Plain);
    CTestRunControl control(app.Platform(), view);
    // The callbacks capture session by reference. This is sound only because the function waits
    // for the worker below before session goes out of scope.
    control.onRunStarted = [&session](const std::string& drive, std::uint64_t size,
                                      std::uint32_t sectorSize) {
        session->state.OnRunStarted(drive, size, sectorSize);
    };
    control.onRunEnded = [&session] { session->state.OnRunEnded(); };
    // 0 selects the Quick Test.
    control.OnTestMode(command.full ? kFullTestMode : 0);

    std::atomic<bool> interrupted{false};
    cli::InstallInterruptFlag(interrupted);
    // The last argument tells the control whether the session listed no drives at all.
    control.OnStartTest(device.get(), session->state.m_nSectorSize,
                        session->state.m_DeviceList.empty());
    bool stopped = false;
    // Loops until the worker has ended. Stop is requested at most once, however long the interrupt
    // flag stays set.
    while (!control.WaitForWorker(kInterruptPoll)) {
        if (interrupted.load() && !stopped) {
            control.OnStopTest(); // Stop Test: the run ends at its next block
            stopped = true;
        }
    }
    const std::optional<SizeTestOutcome> outcome = control.LastOutcome();
    // The sample limits are printed only after a Genuine outcome.
    if (outcome == SizeTestOutcome::Genuine)
        PrintSampleLimits(stdout, command.full, command.drive);
    return ExitCodeOf(outcome);
}

} // namespace corvane
