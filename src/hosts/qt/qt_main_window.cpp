#include "hosts/qt/qt_main_window.h"

#include <QMenu>

#include "hosts/drive_format.h"
#include "hosts/qt/qt_readable_window.h"
#include "log/log_state.h"
#include "sizetest/run_record.h"
#include "ui/dialog_messages.h"

namespace corvane::qt {

QtMainWindow::QtMainWindow(os::Platform& platform, Options options,
                           std::unique_ptr<QtDialogHost> host)
    : platform_(platform), options_(std::move(options)),
      host_(host ? std::move(host) : std::make_unique<QtDialogHost>(options_.appName)) {
    host_->windowProc = [this](std::uint32_t message, WParam wParam, LParam lParam) {
        return Handle(message, wParam, lParam);
    };
    host_->formatter = [this](const std::string& drive) { Format(drive); };
}

QtMainWindow::~QtMainWindow() {
    Close();
}

bool QtMainWindow::Run() {
    if (!dialog_)
        MakeDialog<CMeltrick>();
    // A person at this window sees which drive the question is about and what it holds.
    dialog_->RunControl().nameDriveInQuestion = true;
    watch_ = std::make_unique<QtDeviceWatch>(platform_.openDeviceWatch, [this] {
        if (!host_->Ended())
            Handle(kWmDeviceChange, kDbtDevNodesChanged, 0);
    });
    const int result = host_->RunModal(
        kIddMainDialog, nullptr, [this] { return Init(); }, [this] { WaitForWorker(); });
    watch_.reset();
    return result != -1;
}

bool QtMainWindow::Open() {
    if (!dialog_)
        MakeDialog<CMeltrick>();
    // A person at this window sees which drive the question is about and what it holds.
    dialog_->RunControl().nameDriveInQuestion = true;
    if (!host_->Create(kIddMainDialog, nullptr, [this] { return Init(); }))
        return false;
    host_->Window()->show();
    return true;
}

bool QtMainWindow::Init() {
    CTestRunControl& run = dialog_->RunControl();
    run.onRunStarted = [this, started = run.onRunStarted](
                           const std::string& drive, std::uint64_t size, std::uint32_t sectorSize) {
        if (started)
            started(drive, size, sectorSize);
        OnRunStarted();
    };
    dialog_->onRunRecorded = [this] { OnRunRecorded(); };
    modes_ = std::make_unique<QtDriveModes>(platform_, *host_, *dialog_, options_.simulated,
                                            options_.rightsCheck);
    modes_->enableChoices = [this](bool enabled) {
        // Start is given back as it was: the dialog enables it only when a drive may start.
        if (!enabled)
            startWasEnabled_ = host_->IsDlgItemEnabled(kIdcStartTest);
        EnableChoices(enabled);
        host_->EnableDlgItem(kIdcStartTest, enabled ? startWasEnabled_ : false);
    };
    modes_->onEnded = [this] {
        if (deviceChangeWaits_ && !host_->Ended()) {
            deviceChangeWaits_ = false;
            Handle(kWmDeviceChange, kDbtDevNodesChanged, 0);
        }
    };
    host_->extendMenu = [this](QMenu& menu) { modes_->AddTo(menu); };
    const bool done = dialog_->OnInitDialog();
    MakeReadable(*host_, [this] { Handle(kWmSysCommand, kIdmAboutBox, 0); });
    return done;
}

void QtMainWindow::Close() {
    if (host_->Window() == nullptr)
        return;
    if (!host_->Ended())
        Handle(kWmClose, 0, 0);
    host_->Destroy([this] { WaitForWorker(); });
}

void QtMainWindow::WaitForWorker() {
    // However the window ended (the close button, or Escape without it), a running worker stops
    // at its next block; it reaches the widgets through blocking calls on this thread until it
    // has released its drive, so this thread keeps serving them meanwhile.
    CTestRunControl& run = dialog_->RunControl();
    run.RequestClose();
    QtDialogHost::DispatchUntil([&run] { return !run.WorkerActive(); });
    if (modes_)
        modes_->StopAndWait();
}

bool QtMainWindow::Handle(std::uint32_t message, WParam wParam, LParam lParam) {
    // While a mode of the context menu holds a drive, the list stays as it was (its drive may
    // not go from under it, nor the drives it reads change), and Start waits.
    if (modes_ && modes_->Running()) {
        if (message == kWmDeviceChange) {
            deviceChangeWaits_ = true;
            return true;
        }
        if (message == kWmCommand && wParam == CommandWParam(kIdcStartTest, kBnClicked))
            return true;
    }
    const bool startClicked =
        message == kWmCommand && wParam == CommandWParam(kIdcStartTest, kBnClicked);
    if (startClicked && RefusedForRights())
        return true;
    // A new run begins by clearing the map and counters of the last one: its line goes too.
    if (startClicked && !dialog_->RunControl().WorkerActive())
        ForgetResult();
    const bool handled = dialog_->WindowProc(message, wParam, lParam);
    if (host_->Window() == nullptr || host_->Ended())
        return handled;
    if (message == kWmCommand && wParam == CommandWParam(kIdcDriveCombo, kCbnSelChange)) {
        const std::shared_ptr<CDevice> device = dialog_->DriveState().m_pDevice;
        std::unique_lock lock(resultMutex_);
        const bool another = !resultDrive_.empty() && (!device || device->m_drive != resultDrive_);
        lock.unlock();
        if (another)
            ForgetResult();
    }
    KeepResultLine();
    return handled;
}

std::string QtMainWindow::ResultLine() const {
    std::lock_guard lock(resultMutex_);
    return resultLine_;
}

void QtMainWindow::OnRunStarted() {
    {
        // A new run's result replaces the last one's when it ends.
        std::lock_guard lock(resultMutex_);
        resultLine_.clear();
        resultDrive_.clear();
    }
    EnableChoices(false);
}

void QtMainWindow::OnRunRecorded() {
    // Once the window is gone nothing more is shown.
    if (host_->Ended())
        return;
    const RunFigures figures = dialog_->LastRun().Figures();
    const std::string line = ResultLineText(figures);
    {
        std::lock_guard lock(resultMutex_);
        resultLine_ = line;
        resultDrive_ = figures.drive;
    }
    host_->SetDlgItemText(kIdcStatus, line);
    EnableChoices(true);
}

void QtMainWindow::EnableChoices(bool enabled) {
    for (int id : {kIdcDriveCombo, kIdcQuickTest, kIdcFullTest})
        host_->EnableDlgItem(id, enabled);
}

void QtMainWindow::KeepResultLine() {
    const std::string line = ResultLine();
    if (!line.empty() && host_->GetDlgItemText(kIdcStatus).empty())
        host_->SetDlgItemText(kIdcStatus, line);
}

void QtMainWindow::ForgetResult() {
    std::string line;
    {
        std::lock_guard lock(resultMutex_);
        line.swap(resultLine_);
        resultDrive_.clear();
    }
    if (line.empty())
        return;
    // The dialog may have taken the line into its own status text (reading its controls back
    // when a mode was chosen); the status it had of its own stays.
    std::string& status = dialog_->DriveState().m_strStatus;
    if (status == line)
        status.clear();
    host_->SetDlgItemText(kIdcStatus, status);
    dialog_->ResetMap();
    for (int id : {kIdcTestingSector, kIdcSectorsRemaining, kIdcAmountTested, kIdcAmountRemaining})
        host_->SetDlgItemText(id, "");
    host_->SendDlgItemMessage(kIdcProgress, kWmSetText, 0, reinterpret_cast<LParam>(""));
}

bool QtMainWindow::RefusedForRights() {
    const std::shared_ptr<CDevice> device = dialog_->DriveState().m_pDevice;
    if (!device || !options_.rightsCheck || dialog_->RunControl().WorkerActive())
        return false;
    const std::optional<std::string> refusal = options_.rightsCheck(device->m_drive);
    if (!refusal)
        return false;
    LogMessage("Start Test refused for want of rights on ", device->m_drive);
    host_->MessageBox(*refusal, "", kMbOk | kMbIconError);
    return true;
}

void QtMainWindow::Format(const std::string& drive) {
    if (options_.simulated) {
        // The bay's names may be those of real drives of this machine.
        LogMessage("The formatter is not run for the simulated drive ", drive);
        return;
    }
    const FormatReport report = FormatTestedDrive(platform_, drive, dialog_->RunControl().RunPin());
    // Once the window is gone nothing more is shown; the log has the result.
    if (!host_->Ended())
        host_->MessageBox(report.text, "",
                          kMbOk | (report.done ? kMbIconInformation : kMbIconError));
}

} // namespace corvane::qt
