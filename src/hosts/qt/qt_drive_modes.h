#pragma once
#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/cli/cli_report.h"
#include "hosts/qt/qt_dialog_host.h"
#include "hosts/qt/qt_gui_mailbox.h"
#include "os/platform.h"
#include "speed/speed_classes.h"
#include "ui/meltrick.h"

class QMenu;

namespace corvane::qt {

// The terminal's modes in the window's context menu, on the drive chosen in the chooser: the
// speed test, the probe that finds the real size, and the partition of that size. Each asks
// as the terminal asks, takes the drive through the terminal's checks, runs on a worker
// thread with its progress on the status line, and shows the terminal's report in a box.
class QtDriveModes {
public:
    // Why this process may not write to a drive, or nothing.
    using RightsCheck = std::function<std::optional<std::string>(const std::string& drive)>;

    QtDriveModes(os::Platform& platform, QtDialogHost& host, CMeltrick& dialog, bool simulated,
                 RightsCheck rightsCheck);
    ~QtDriveModes();
    QtDriveModes(const QtDriveModes&) = delete;
    QtDriveModes& operator=(const QtDriveModes&) = delete;

    // Told false when a run starts (the chooser and Start wait) and true when it has ended.
    std::function<void(bool)> enableChoices;
    // Told when a run has ended and the drives are the window's again.
    std::function<void()> onEnded;

    // Adds the modes to the context menu, enabled as they may run now.
    void AddTo(QMenu& menu);
    void SpeedTest();
    void FindRealSize();
    void MakePartition();

    // A run holds a drive (GUI thread).
    bool Running() const { return running_; }
    // Whether a partition of a verified size may be made of the chosen drive now.
    bool PartitionOffered();
    // Stops a run at its next transfer and serves its calls until it has released its drive.
    void StopAndWait();

private:
    enum class Mode { Speed, Probe, Fix };
    // The chosen drive's record, or null when none is chosen.
    std::shared_ptr<CDevice> Chosen();
    bool MayStart();
    // Asks and takes the chosen drive as the terminal's test command does; the platform's
    // drives are pinned to it when true.
    bool TakeConfirmed(cli::DriveIdentity& identity);
    void Start(Mode mode, std::function<void()> work);
    // A probe, or a speed test held against label.
    void Measure(Mode mode, const cli::DriveIdentity& identity,
                 const std::vector<const speed::SpeedClass*>& label);
    void Fix(std::shared_ptr<CDevice> chosen, std::string drive, std::uint64_t bytes);
    // GUI thread, once the worker's run has ended.
    void Ended(Mode mode, const cli::DriveReport* report, const std::string& text, bool failed);
    void Refuse(const std::string& line);

    os::Platform& platform_;
    QtDialogHost& host_;
    CMeltrick& dialog_;
    bool simulated_;
    RightsCheck rightsCheck_;
    GuiMailbox gui_;
    std::thread worker_;
    bool running_ = false;
    std::atomic<bool> workerDone_{true};
    std::atomic<bool> stop_{false};
    os::IDriveSystem* unpinned_ = nullptr;
    bool startWasEnabled_ = false;
    // The area the last probe verified from the start of a drive, when a partition may be
    // made of it.
    struct Area {
        std::string drive;
        std::uint64_t bytes = 0;
    };
    std::optional<Area> area_;
};

} // namespace corvane::qt
