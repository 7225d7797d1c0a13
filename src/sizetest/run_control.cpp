#include "sizetest/run_control.h"

#include "drives/drive_queries.h"
#include "drives/panel_text.h"
#include "drives/pinned_drives.h"
#include "log/log_state.h"

namespace corvane {
namespace {

// "F: SanDisk Cruzer Blade, 16.00 GB, holds: dos partition table; vfat 15.9 GB"; without what
// the drive holds when the platform learned nothing of it.
std::string DriveNamedText(const CDevice& device, std::uint64_t size, const std::string& contents) {
    const std::string model = DriveModelName(device.m_vendorProduct);
    std::string text = DriveNameColon(device.m_drive) + " " + (model.empty() ? "" : model + ", ") +
                       FormatSizeDecimal(size);
    if (!contents.empty())
        text += ", holds: " + contents;
    return text;
}

} // namespace

CTestRunControl::CTestRunControl(os::Platform& platform, IRunControlView& view)
    : m_platform(platform), m_view(view) {}

CTestRunControl::~CTestRunControl() {
    OnCloseWindow();
}

void CTestRunControl::JoinFinishedWorker() {
    if (m_worker.joinable() && !m_bWorkerActive.load())
        m_worker.join();
}

bool CTestRunControl::ReadyForRun() {
    // The previous run's worker may still be finishing its block and end steps on the volume;
    // a second run waits until it has ended (the end steps reset the buttons then).
    if (m_bWorkerActive.load())
        return false;
    JoinFinishedWorker();
    m_nBlockSectors.store(static_cast<std::int32_t>(kBlockSectors));
    return true;
}

std::uint64_t CTestRunControl::RunSize(const std::string& drive,
                                       std::atomic<std::uint32_t>& sectorSize) {
    std::uint64_t size = 0;
    if (!drive.empty() && m_platform.drives)
        size = GetDriveSize(*m_platform.drives, drive, sectorSize);
    const std::uint32_t ss = sectorSize.load();
    if (ss == 0 || size / ss == 0) {
        m_view.MessageBox(kZeroSectorsText, "", kMbOk);
        return 0;
    }
    return size;
}

void CTestRunControl::ShowRunStarting() {
    m_view.ResetMap();
    m_view.ShowZeroFields();
    m_bTestRunning.store(1);
    m_view.ShowRunningButtons();
}

void CTestRunControl::OnStartTest(const CDevice* current, std::atomic<std::uint32_t>& sectorSize,
                                  bool deviceListEmpty) {
    if (!ReadyForRun())
        return;
    const std::uint64_t size = RunSize(current != nullptr ? current->m_drive : "", sectorSize);
    if (size == 0)
        return;
    const std::uint32_t ss = sectorSize.load();
    // The drive asked about is taken before the question: while it is open the window keeps
    // serving messages, and a device change may refill the list and replace (and free) the
    // record that current points to.
    std::string drive = current->m_drive;
    // What the platform checks of a drive before it is destroyed (in use, read-only, held by
    // the system) is checked before the question, and again after it, against the very device
    // asked about.
    std::optional<os::TargetPin> pin;
    std::string contents;
    if (m_platform.targets) {
        const os::TargetCheck check = m_platform.targets->Check(drive);
        if (Refused(check.refusal))
            return;
        pin = check.pin;
        contents = check.contents;
    }
    std::string question(kConfirmText);
    if (nameDriveInQuestion)
        question += "\n\n" + DriveNamedText(*current, size, contents);
    ShowRunStarting();
    if (m_view.MessageBox(question, kConfirmCaption, kMbYesNo | kMbIconExclamation) != kIdYes ||
        (pin && Refused(m_platform.targets->Recheck(*pin)))) {
        // The run flag stays set; nothing reads it before the next Start sets it again.
        m_view.ShowStoppedButtons(!deviceListEmpty);
        return;
    }
    // The run takes its drive, size and sector size now: what the user confirmed is what it
    // writes, whatever the selection does meanwhile.
    LaunchWorker(PendingRun{std::move(drive), ss, size, m_nTestMode.load(), std::move(pin)});
}

void CTestRunControl::StartConfirmed(const std::string& drive,
                                     std::atomic<std::uint32_t>& sectorSize,
                                     std::optional<os::TargetPin> pin) {
    if (!ReadyForRun())
        return;
    const std::uint64_t size = RunSize(drive, sectorSize);
    if (size == 0)
        return;
    ShowRunStarting();
    LaunchWorker(PendingRun{drive, sectorSize.load(), size, m_nTestMode.load(), std::move(pin)});
}

void CTestRunControl::LaunchWorker(PendingRun run) {
    m_pending = std::move(run);
    m_bWorkerActive.store(true);
    m_worker = std::thread([this] {
        const unsigned code = SizeTestThread(this);
        m_nLastExitCode.store(static_cast<int>(code));
        {
            std::lock_guard lock(m_mutex);
            m_bWorkerActive.store(false);
        }
        m_workerEnded.notify_all();
    });
}

bool CTestRunControl::Refused(const std::optional<std::string>& refusal) {
    if (!refusal)
        return false;
    LogMessage(*refusal);
    m_view.MessageBox(*refusal, "", kMbOk | kMbIconError);
    return true;
}

void CTestRunControl::OnStopTest() {
    m_bTestRunning.store(0);
    m_view.ShowStoppedButtons(true);
}

void CTestRunControl::OnTestMode(int mode) {
    m_nTestMode.store(mode);
}

void CTestRunControl::RequestClose() {
    // The view is marked closed before the run flag clears: a worker that sees the flag clear
    // must also see the window gone, or it would show its verdict (and launch the formatter)
    // after the close.
    m_bViewClosed.store(true);
    m_bTestRunning.store(0);
}

void CTestRunControl::OnCloseWindow() {
    RequestClose();
    if (m_worker.joinable())
        m_worker.join();
}

bool CTestRunControl::WaitForWorker(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    auto idle = [this] { return !m_bWorkerActive.load(); };
    if (timeout == std::chrono::milliseconds::max())
        m_workerEnded.wait(lock, idle);
    else if (!m_workerEnded.wait_for(lock, timeout, idle))
        return false;
    lock.unlock();
    JoinFinishedWorker();
    return true;
}

std::optional<SizeTestOutcome> CTestRunControl::LastOutcome() const {
    std::lock_guard lock(m_mutex);
    return m_lastOutcome;
}

unsigned CTestRunControl::SizeTestThread(CTestRunControl* param) {
    LogMessage(kThreadStartLog);
    if (param == nullptr) {
        LogMessage(kThreadInvalidLog);
        return 1;
    }
    return param->RunWorker();
}

unsigned CTestRunControl::RunWorker() {
    if (!m_platform.drives || !m_platform.system)
        return 1;
    std::atomic<std::uint32_t> runSectorSize{m_pending.sectorSize};
    // With a pin, the volume is opened for writing only on the device that was confirmed.
    std::optional<PinnedDriveSystem> pinned;
    if (m_pending.pin)
        pinned.emplace(*m_platform.drives, std::vector<os::TargetPin>{*m_pending.pin});
    os::IDriveSystem& drives = pinned ? *pinned : *m_platform.drives;
    SizeTestRun run{drives,        *m_platform.system, m_pending.drive, runSectorSize,
                    kBlockSectors, m_pending.testMode, m_bTestRunning,  m_bViewClosed};
    if (onRunStarted)
        onRunStarted(m_pending.drive, m_pending.size, m_pending.sectorSize);
    const SizeTestOutcome outcome = RunSizeTest(run, m_view);
    if (onRunEnded)
        onRunEnded(outcome);
    {
        std::lock_guard lock(m_mutex);
        m_lastOutcome = outcome;
    }
    return outcome == SizeTestOutcome::NoBuffer ? 1 : 0;
}

} // namespace corvane
