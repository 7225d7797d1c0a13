#pragma once
// The main window hosted by Qt over a recording host on a simulated bay, as the widget tests
// open it, and a way to serve its events until something has happened.
#include <QAbstractButton>
#include <QComboBox>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>

#include "hosts/qt/qt_main_window.h"
#include "hosts/write_access.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_clock.h"
#include "os/sim/sim_system.h"
#include "recording_qt_host.h"
#include "sizetest/size_test_texts.h"
#include "support/plot_watching_meltrick.h"
#include "support/test_run_fixture.h"

namespace corvane::testing {

// Serves events until done, or fails the test after timeout.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    qt::QtDialogHost::DispatchUntil(
        [&] { return done() || std::chrono::steady_clock::now() > deadline; });
    return done();
}

// The Linux window's question names the drive below the question's own text; what the shared
// run tables hold is the part above, with every other box and event as it is.
inline std::string QuestionAbove(const std::string& text) {
    const std::string named = std::string(kConfirmText) + "\n\n";
    return text.rfind(named, 0) == 0 ? kConfirmText : text;
}
inline std::vector<std::string> QuestionsAbove(std::vector<std::string> texts,
                                               const std::string& prefix = "") {
    for (std::string& text : texts)
        if (text.rfind(prefix, 0) == 0)
            text = prefix + QuestionAbove(text.substr(prefix.size()));
    return texts;
}

// The main window over a recording Qt host on a simulated bay, opened as the program opens it.
class QtWindow {
public:
    explicit QtWindow(std::vector<os::sim::SimDriveConfig> drives) : bay_(std::move(drives)) {
        platform_.drives = std::make_unique<TestRunFixture::ForwardingDrives>(bay_);
        platform_.system = std::make_unique<os::sim::SimSystem>();
        // As the program's bay: its drives spend their time on the bay's clock.
        platform_.clock = std::make_shared<os::sim::SimClock>();
        qt::QtMainWindow::Options options;
        options.simulated = true;
        options.readSetting = [](const std::string&, int def) {
            return static_cast<std::uint32_t>(def);
        };
        options.writeSetting = [](const std::string&, int) { return true; };
        options.rightsCheck = [this](const std::string& drive) -> std::optional<std::string> {
            if (!refuseRights)
                return std::nullopt;
            return WriteAccessRefusalText(drive, "corvane-gui", EACCES);
        };
        auto host = std::make_unique<RecordingQtHost>("corvane-gui");
        host_ = host.get();
        window = std::make_unique<qt::QtMainWindow>(platform_, options, std::move(host));
        dialog = &window->MakeDialog<PlotWatchingMeltrick>();
    }

    // Opens the window and waits for timer 1 to fill the panel with the first drive.
    void Open() {
        ASSERT_TRUE(window->Open());
        ASSERT_TRUE(PumpUntil([&] { return Text(kIdcDriveLetter) != kNoValue; }));
    }
    std::string Text(int id) { return host_->GetDlgItemText(id); }
    QComboBox& Combo() { return *qobject_cast<QComboBox*>(host_->Item(kIdcDriveCombo)); }
    void Click(int id) { qobject_cast<QAbstractButton*>(host_->Item(id))->click(); }
    // The user picks line of the combo.
    void Select(int line) {
        Combo().setCurrentIndex(line);
        emit Combo().activated(line);
    }
    os::sim::SimDrive& Drive(const std::string& name) { return *bay_.Drive(name); }
    // The platform's checks of a drive before it is destroyed; none unless given.
    void UseTargets(std::unique_ptr<os::ITargetSafety> targets) {
        platform_.targets = std::move(targets);
    }

    static constexpr const char* kNoValue = "---";
    RecordingQtHost& host() { return *host_; }
    // The rights check says that this process may not write to the drive.
    bool refuseRights = false;
    std::unique_ptr<qt::QtMainWindow> window;
    PlotWatchingMeltrick* dialog = nullptr;

private:
    os::sim::SimDriveBay bay_;
    os::Platform platform_;
    RecordingQtHost* host_ = nullptr;
};

} // namespace corvane::testing
