#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "hosts/qt/qt_device_watch.h"
#include "hosts/qt/qt_dialog_host.h"
#include "hosts/qt/qt_drive_modes.h"
#include "os/platform.h"
#include "ui/meltrick.h"

namespace corvane::qt {

// The main window on the Linux desktop: CMeltrick over a Qt dialog host, with what Linux adds
// around it. The kernel's device events refill the drive list as WM_DEVICECHANGE does; Start
// Test on a drive that this process may not write to says so (and how to get the rights)
// instead of starting; the format offer's Yes partitions and formats a real drive. Closing
// stops a running test and serves the worker until it has released its drive. Where the
// Windows program shows a run's end only in boxes, this window keeps it on the status line in
// words until another drive is chosen, and the chooser and the modes wait while a test runs.
class QtMainWindow {
public:
    struct Options {
        std::string appName = "corvane-gui";
        // The drives are a simulated bay: no formatter ever runs for them.
        bool simulated = false;
        CMeltrick::SettingReader readSetting;
        CMeltrick::SettingWriter writeSetting;
        // Why this process may not write to a drive (the text to show), or nothing; without
        // it (a simulated bay has no permissions) every drive may be written.
        std::function<std::optional<std::string>(const std::string& drive)> rightsCheck;
    };

    // host: the dialog host to use (a test's may record what it shows); a plain one when null.
    QtMainWindow(os::Platform& platform, Options options,
                 std::unique_ptr<QtDialogHost> host = nullptr);
    ~QtMainWindow();
    QtMainWindow(const QtMainWindow&) = delete;
    QtMainWindow& operator=(const QtMainWindow&) = delete;

    // Creates, shows and runs the window until it ends, then destroys it (after the worker).
    // False when it could not be created.
    bool Run();
    // The same in steps, for a caller that runs the event loop itself (tests, scripts).
    bool Open();
    void Close();

    QtDialogHost& Host() { return *host_; }
    // What the status line says of the last run; empty before one, and once another drive
    // was chosen.
    std::string ResultLine() const;
    CMeltrick& Dialog() { return *dialog_; }
    // The terminal's modes of the context menu; once the window is open.
    QtDriveModes& Modes() { return *modes_; }

    // Makes the dialog (a test may make a subclass that watches it); before Open.
    template <typename Dialog, typename... Extra> Dialog& MakeDialog(Extra&&... extra) {
        auto made = std::make_unique<Dialog>(*host_, platform_, options_.readSetting,
                                             options_.writeSetting, std::forward<Extra>(extra)...);
        Dialog& ref = *made;
        dialog_ = std::move(made);
        return ref;
    }

private:
    // The dialog's initialisation, then what this window adds to make it readable.
    bool Init();
    bool Handle(std::uint32_t message, WParam wParam, LParam lParam);
    // Worker thread: a run has taken its drive, or has ended.
    void OnRunStarted();
    void OnRunRecorded();
    void EnableChoices(bool enabled);
    // Puts the result back on the status line when the dialog has emptied it (a device change
    // refills the list and its bound texts); forgets it, with the earlier run's map and
    // counters, when the user chose another drive.
    void KeepResultLine();
    void ForgetResult();
    bool RefusedForRights();
    void Format(const std::string& drive);
    void WaitForWorker();

    os::Platform& platform_;
    Options options_;
    // Outlives the dialog, which releases its font through it.
    std::unique_ptr<QtDialogHost> host_;
    std::unique_ptr<CMeltrick> dialog_;
    std::unique_ptr<QtDeviceWatch> watch_;
    std::unique_ptr<QtDriveModes> modes_;
    // A device change that came while a mode of the context menu held a drive.
    bool deviceChangeWaits_ = false;
    bool startWasEnabled_ = false;
    mutable std::mutex resultMutex_;
    std::string resultLine_;
    std::string resultDrive_;
};

} // namespace corvane::qt
