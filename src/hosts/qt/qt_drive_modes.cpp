/*
 * Runs the speed test, the real-size probe and the partition fix from the window's context menu,
 * one run at a time on a worker thread. A menu choice passes MayStart and, for the two
 * measurements, TakeConfirmed on the GUI thread; Start then launches the worker, which runs the
 * terminal's code and hands its end to Ended through gui_, so Ended runs on the GUI thread while
 * the worker waits for it. running_ blocks a second run, area_ keeps the size a trusted probe
 * verified so MakePartition can use it, and unpinned_ keeps the drive system that Ended hands
 * back. The destructor waits for the worker through StopAndWait.
 */
#include "hosts/qt/qt_drive_modes.h"

#include <QAction>
#include <QMenu>

#include "hosts/cli/cli_drive_choice.h"
#include "hosts/cli/cli_fix_run.h"
#include "hosts/cli/cli_front_end.h"
#include "hosts/cli/cli_probe.h"
#include "hosts/cli/cli_speed.h"
#include "hosts/cli/cli_texts.h"
#include "log/log_state.h"
#include "probe/probe_engine.h"
#include "sizetest/size_test_texts.h"
#include "ui/dialog_messages.h"

namespace corvane::qt {
namespace {

constexpr char kLabelCaption[] = "Speed test";
constexpr char kLabelQuestion[] = "The speed classes on the package or the card, to hold the "
                                  "drive against\n(such as C10,U3,V30,A1; empty: none):";
// Passed as the speed run's labelHow, to say where the classes it holds the drive against came
// from.
constexpr char kLabelHow[] = "named when the speed test asks for the classes on the package";

// The fix as the window runs it: its questions and its refusals in boxes and words.
class WindowFixDialogue : public cli::FixDialogue {
public:
    // The console's first sink adds messages to the box text through Say; the second puts each
    // non-empty status line on the status control, so an empty line leaves the last one shown.
    WindowFixDialogue(QtDialogHost& host, const std::atomic<bool>& stop)
        : host_(host), stop_(stop),
          console_(cli::CliConsole::Sink{[this](const std::string& text) { Say(text); },
                                         [&host](const std::string& line) {
                                             if (!line.empty())
                                                 host.SetDlgItemText(kIdcStatus, line);
                                         }}) {}

    // Only a Yes press counts as Yes; any other result of the box, such as closing it, answers No.
    cli::Answer Ask(const std::string& question) override {
        return host_.MessageBox(question + "\n\n" + kConfirmCaption, "",
                                kMbYesNo | kMbIconExclamation) == kIdYes
                   ? cli::Answer::Yes
                   : cli::Answer::No;
    }
    // Messages are joined by line breaks, with none before the first, so Text() is the whole
    // report for the closing box.
    void Say(const std::string& text) override { text_ += (text_.empty() ? "" : "\n") + text; }
    // A refusal is logged and also becomes part of the text the closing box shows.
    void Refuse(const std::string& line) override {
        LogMessage("Fix: ", line);
        Say(line);
    }
    // The fix reads the same stop flag that StopAndWait raises, so stopping the window stops the
    // fix too.
    const std::atomic<bool>& Interrupted() override { return stop_; }
    cli::CliConsole& Console() override { return console_; }

    // Read by Fix on the worker thread once RunFix has returned, and shown by Ended while that
    // thread waits in gui_.Call.
    const std::string& Text() const { return text_; }

private:
    QtDialogHost& host_;
    const std::atomic<bool>& stop_;
    cli::CliConsole console_;
    std::string text_;
};

} // namespace

QtDriveModes::QtDriveModes(os::Platform& platform, QtDialogHost& host, CMeltrick& dialog,
                           bool simulated, RightsCheck rightsCheck)
    : platform_(platform), host_(host), dialog_(dialog), simulated_(simulated),
      rightsCheck_(std::move(rightsCheck)) {}

// Waiting here keeps the worker from outliving the members its lambda uses; a std::thread still
// joinable when destroyed would end the program.
QtDriveModes::~QtDriveModes() {
    StopAndWait();
}

void QtDriveModes::AddTo(QMenu& menu) {
    // An item is enabled only when neither this class nor the dialog's worker runs and a drive is
    // chosen; the partition item also needs an area found on this very drive.
    const bool may = !running_ && Chosen() && !dialog_.RunControl().WorkerActive();
    QAction* speed = menu.addAction("Speed test\u2026", [this] { SpeedTest(); });
    QAction* probe = menu.addAction("Find the real size\u2026", [this] { FindRealSize(); });
    QAction* fix =
        menu.addAction("Make a partition of the real size\u2026", [this] { MakePartition(); });
    speed->setEnabled(may);
    probe->setEnabled(may);
    fix->setEnabled(may && PartitionOffered());
}

std::shared_ptr<CDevice> QtDriveModes::Chosen() {
    return dialog_.DriveState().m_pDevice;
}

// The offer holds only while the chosen drive is the one the last trusted probe measured; choosing
// another drive hides it without dropping area_.
bool QtDriveModes::PartitionOffered() {
    const std::shared_ptr<CDevice> chosen = Chosen();
    return area_ && chosen && chosen->m_drive == area_->drive;
}

// A busy state refuses without a box; a missing drive or a refusal from the rights check is shown
// in an error box.
bool QtDriveModes::MayStart() {
    if (running_ || dialog_.RunControl().WorkerActive())
        return false;
    const std::shared_ptr<CDevice> chosen = Chosen();
    if (!chosen) {
        Refuse("Choose a drive first: nothing was written.");
        return false;
    }
    // When no check was given, as the front end leaves it in simulation or without targets, any
    // chosen drive may be tried.
    if (rightsCheck_) {
        if (const std::optional<std::string> refusal = rightsCheck_(chosen->m_drive)) {
            host_.MessageBox(*refusal, "", kMbOk | kMbIconError);
            return false;
        }
    }
    return true;
}

void QtDriveModes::Refuse(const std::string& line) {
    LogMessage("Refused: ", line);
    host_.MessageBox(line, "", kMbOk | kMbIconError);
}

// Takes the drive, lists it as to be destroyed, asks Yes/No, then pins the platform to it;
// identity is set only when all of these pass.
bool QtDriveModes::TakeConfirmed(cli::DriveIdentity& identity) {
    const std::shared_ptr<CDevice> chosen = Chosen();
    std::string why;
    const std::optional<cli::ChosenDrive> taken =
        cli::TakeDrive(chosen, platform_, chosen->m_drive, false, {}, why);
    if (!taken) {
        Refuse(why);
        return false;
    }
    const std::string question =
        cli::DestroyedDrivesText({*taken}) + "\n" + kConfirmText + "\n\n" + kConfirmCaption;
    if (host_.MessageBox(question, "", kMbYesNo | kMbIconExclamation) != kIdYes)
        return false;
    // The question may have waited long: from here on a volume is opened for writing only on
    // the very device confirmed.
    unpinned_ = platform_.drives.get();
    if (const std::optional<std::string> refusal = cli::PinConfirmed(
            platform_, {*taken}, [](const std::string& line) { LogMessage("Refused: ", line); })) {
        Refuse(*refusal);
        return false;
    }
    identity = taken->identity;
    return true;
}

void QtDriveModes::SpeedTest() {
    if (!MayStart())
        return;
    // What the package claims, asked first: nothing is taken until it is known.
    const std::optional<std::string> named = host_.AskText(kLabelQuestion, kLabelCaption);
    // A cancelled question ends the test with nothing taken.
    if (!named)
        return;
    std::vector<const speed::SpeedClass*> label;
    std::string error;
    // A blank or whitespace-only answer leaves label empty, so the test holds the drive against no
    // classes; other text such as "C10,U3" must parse.
    if (named->find_first_not_of(" \t") != std::string::npos &&
        !cli::ParseSpeedLabel(*named, label, error)) {
        Refuse("The label " + error + ": nothing was written.");
        return;
    }
    // The window went on while the question waited: the drive may have gone meanwhile.
    cli::DriveIdentity identity;
    // Checked again because the window kept running while the question was open.
    if (!MayStart() || !TakeConfirmed(identity))
        return;
    // identity and label are copied into the lambda, so the worker owns them once this function
    // returns.
    Start(Mode::Speed, [this, identity, label] { Measure(Mode::Speed, identity, label); });
}

void QtDriveModes::FindRealSize() {
    cli::DriveIdentity identity;
    if (!MayStart() || !TakeConfirmed(identity))
        return;
    Start(Mode::Probe, [this, identity] { Measure(Mode::Probe, identity, {}); });
}

// Unlike the measurements, the drive is neither taken nor confirmed here: RunFix does that through
// its dialogue.
void QtDriveModes::MakePartition() {
    if (!MayStart())
        return;
    if (!PartitionOffered()) {
        Refuse("Find the real size of this drive first: nothing was written.");
        return;
    }
    // The fix asks its own question, with the area, once it has checked the drive.
    unpinned_ = platform_.drives.get();
    // The chosen device and a copy of area_ are captured now, so a probe that changes area_ later
    // does not change the running fix.
    Start(Mode::Fix,
          [this, chosen = Chosen(), area = *area_] { Fix(chosen, area.drive, area.bytes); });
}

void QtDriveModes::Start(Mode mode, std::function<void()> work) {
    // An earlier worker that has already called Ended is joined first; assigning to a std::thread
    // that is still joinable would end the program.
    if (worker_.joinable())
        worker_.join();
    // The flags are reset before the thread starts, so Running, AddTo and StopAndWait see the new
    // run from the start.
    running_ = true;
    stop_ = false;
    workerDone_ = false;
    if (enableChoices)
        enableChoices(false);
    LogMessage("Context menu run started: ", mode == Mode::Speed   ? "speed"
                                             : mode == Mode::Probe ? "probe"
                                                                   : "fix");
    // workerDone_ is set only after work has returned, including its Ended call through gui_,
    // which is what StopAndWait waits for.
    worker_ = std::thread([this, work = std::move(work)] {
        work();
        workerDone_ = true;
    });
}

// Runs on the worker thread: the console's messages build the box text, and its status lines go to
// the status control as they arrive.
void QtDriveModes::Measure(Mode mode, const cli::DriveIdentity& identity,
                           const std::vector<const speed::SpeedClass*>& label) {
    std::string text;
    cli::CliConsole console(cli::CliConsole::Sink{
        [&text](const std::string& message) { text += (text.empty() ? "" : "\n") + message; },
        [this](const std::string& line) {
            if (!line.empty())
                host_.SetDlgItemText(kIdcStatus, line);
        }});
    std::vector<cli::DriveReport> reports;
    if (mode == Mode::Speed) {
        cli::SpeedRunOptions options;
        // Ended builds the closing line itself from the report with ClosingText, so the run does
        // not add its own.
        options.closingLines = false;
        options.label = label;
        options.labelHow = kLabelHow;
        reports = cli::RunDriveSpeeds(platform_, console, {identity}, options, stop_);
    } else {
        cli::ProbeRunOptions options;
        options.cacheLimitBytes = probe::kDefaultCacheLimitBytes;
        options.closingLines = false;
        reports = cli::RunDriveProbes(platform_, console, {identity}, options, stop_);
    }
    // gui_.Call returns only after Ended has run, so handing it report and text by reference stays
    // valid; failed means some part of the drive was not tested.
    const cli::DriveReport& report = reports.at(0);
    gui_.Call([&] { Ended(mode, &report, text, !report.notTested.empty()); });
}

// Runs on the worker thread; any exit code other than kExitOk shows the closing box with the error
// icon.
void QtDriveModes::Fix(std::shared_ptr<CDevice> chosen, std::string drive, std::uint64_t bytes) {
    WindowFixDialogue dialogue(host_, stop_);
    cli::FixRequest request;
    request.drive = drive;
    request.verifiedBytes = bytes;
    const int code = cli::RunFix(platform_, simulated_, chosen, request, dialogue);
    gui_.Call([&] { Ended(Mode::Fix, nullptr, dialogue.Text(), code != cli::kExitOk); });
}

void QtDriveModes::Ended(Mode mode, const cli::DriveReport* report, const std::string& text,
                         bool failed) {
    // The run no longer holds the drive: the window's own runs open it as they did.
    cli::UnpinDrives(platform_, unpinned_);
    std::string line;
    if (report != nullptr) {
        line = cli::ClosingText(*report);
        if (mode == Mode::Probe) {
            // Only a result with an area the fix may trust offers the partition; any other
            // probe of the drive withdraws an earlier offer.
            const bool area = report->probe && report->notTested.empty() &&
                              cli::ProbeFindsFixArea(*report->probe);
            // For example, a trusted probe of sdb that verifies 16000000000 bytes sets area_ to
            // {sdb, 16000000000}; a later untrusted probe of sdb clears it, while one of another
            // drive leaves it.
            if (area)
                area_ = Area{report->identity.name, report->probe->realBytes};
            else if (area_ && area_->drive == report->identity.name)
                area_.reset();
        }
    }
    // Once the window is gone nothing more is shown; the log has the result.
    if (!host_.Ended() && host_.Window() != nullptr) {
        if (!line.empty())
            host_.SetDlgItemText(kIdcStatus, line);
        // The run's collected text is shown when there is any; otherwise the closing line stands
        // alone.
        std::string shown = text.empty() ? line : text;
        if (mode == Mode::Probe && PartitionOffered())
            shown += "\n\nMake a partition of the real size\u2026 in the context menu makes "
                     "the drive usable at the size found.";
        // The chooser and Start come back once the box is answered: nothing starts meanwhile.
        host_.MessageBox(shown, "", kMbOk | (failed ? kMbIconError : kMbIconInformation));
    }
    // running_ drops only after the box is answered, so the menu items stay disabled while it is
    // open.
    running_ = false;
    if (enableChoices)
        enableChoices(true);
    if (onEnded)
        onEnded();
}

// DispatchUntil keeps serving events, so a worker blocked in gui_.Call can finish Ended and set
// workerDone_; joining straight away on the GUI thread would wait forever. Because workerDone_
// starts true, it returns at once when nothing ran.
void QtDriveModes::StopAndWait() {
    stop_ = true;
    QtDialogHost::DispatchUntil([this] { return workerDone_.load(); });
    if (worker_.joinable())
        worker_.join();
}

} // namespace corvane::qt
