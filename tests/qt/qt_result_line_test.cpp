// The Linux window keeps a run's end on its status line in words, forgets it with the earlier
// run's map and counters when another drive is chosen, holds the chooser and the modes while a
// test runs, and names the drive below the question.
#include <gtest/gtest.h>

#include <regex>

#include "qt_window_fixture.h"
#include "support/window_run_steps.h"

namespace corvane {
namespace {

using testing::BayDrive;
using testing::kGiB;
using testing::PumpUntil;
using testing::QtWindow;

os::sim::SimDriveConfig Drive(const std::string& name, std::uint64_t size, const char* vendor,
                              const char* product) {
    os::sim::SimDriveConfig c = BayDrive(name, size);
    c.vendor = vendor;
    c.product = product;
    return c;
}

bool ChoicesEnabled(qt::QtDialogHost& host) {
    return host.Item(kIdcDriveCombo)->isEnabled() && host.Item(kIdcQuickTest)->isEnabled() &&
           host.Item(kIdcFullTest)->isEnabled();
}
bool ChoicesDisabled(qt::QtDialogHost& host) {
    return !host.Item(kIdcDriveCombo)->isEnabled() && !host.Item(kIdcQuickTest)->isEnabled() &&
           !host.Item(kIdcFullTest)->isEnabled();
}

// A run to its end, answering Yes to the question, OK to the verdict and No to a format offer;
// at every box after the question the chooser and the modes must be held.
struct Ended {
    std::string line;
    bool heldAtEveryBox = true;
};
Ended RunToTheEnd(QtWindow& w, int comboLine, bool full) {
    w.Select(comboLine);
    if (full)
        w.Click(kIdcFullTest);
    Ended ended;
    qt::QtDialogHost& host = w.window->Host();
    w.host().boxAnswerer = [&](const std::string& text, const std::string&, std::uint32_t style) {
        if (testing::QuestionAbove(text) == kConfirmText)
            return kIdYes;
        if (!ChoicesDisabled(host))
            ended.heldAtEveryBox = false;
        return (style & kMbYesNo) ? kIdNo : kIdOk;
    };
    w.Click(kIdcStartTest);
    PumpUntil([&] { return !w.dialog->RunControl().WorkerActive(); });
    // The line comes with the run's end, on the window's thread.
    PumpUntil([&] { return !w.window->ResultLine().empty(); }, std::chrono::seconds(5));
    ended.line = w.Text(kIdcStatus);
    return ended;
}

TEST(QtResultLine, SaysTheVerdictInWordsAfterAPassAWrapADropAndReadErrors) {
    os::sim::SimDriveConfig wrap = Drive("F:", 16'000'000'000, "SanDisk", "Cruzer Blade");
    wrap.real = 8 * kGiB;
    wrap.beyond = os::sim::Beyond::Wrap;
    os::sim::SimDriveConfig drop = Drive("G:", 8'000'000'000, "Generic", "STORAGE DEVICE");
    drop.real = 4 * kGiB;
    drop.beyond = os::sim::Beyond::Drop;
    os::sim::SimDriveConfig unreadable = Drive("H:", 2'000'000'000, "Generic", "Flash Disk");
    // Written whole, unreadable from 1 GiB on.
    unreadable.readErrors = {{2'097'152, 3'906'249}};
    // E: is small: its Full Test goes over every sector.
    QtWindow w({Drive("E:", 200'000'000, "Kingston", "DataTraveler 3.0"), wrap, drop, unreadable});
    w.Open();
    const struct {
        int line;
        bool full;
        const char* says; // up to the time taken
    } cases[] = {
        {0, true, "E: Kingston DataTraveler 3.0: genuine \\(Full Test, [0-9.]+ s\\)"},
        {1, false,
         "F: SanDisk Cruzer Blade: fake: probably 8.00 GB, data lost from 0.00 B "
         "\\(Quick Test, [0-9.]+ s\\)"},
        {2, false,
         "G: Generic STORAGE DEVICE: fake: data lost from 4.00 GB \\(Quick Test, [0-9.]+ s\\)"},
        {3, false,
         "H: Generic Flash Disk: faulty: a read failed at 1.00 GB \\(Quick Test, [0-9.]+ s\\)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const Ended ended = RunToTheEnd(w, c.line, c.full);
        EXPECT_TRUE(std::regex_match(ended.line, std::regex(c.says))) << ended.line;
        // Whole on the status line: its lines need no more height than it has.
        const QWidget& status = *w.window->Host().Item(kIdcStatus);
        EXPECT_LE(status.heightForWidth(status.width()), status.height()) << ended.line;
        EXPECT_EQ(ended.line, w.window->ResultLine());
        EXPECT_TRUE(ended.heldAtEveryBox);
        EXPECT_TRUE(ChoicesEnabled(w.window->Host()));
        w.Click(kIdcQuickTest);
    }
    w.window->Close();
}

TEST(QtResultLine, StopSaysWhereTheRunStoppedAndTheChoicesReturn) {
    QtWindow w({BayDrive("E:", 2'000'000'000'000)});
    w.Open();
    w.Click(kIdcFullTest);
    w.host().answers = {kIdYes};
    w.Click(kIdcStartTest);
    ASSERT_TRUE(PumpUntil([&] { return w.dialog->Graph().PlotCount() > 0; }));
    // While it runs another drive cannot be chosen, nor the mode changed.
    EXPECT_TRUE(ChoicesDisabled(w.window->Host()));
    EXPECT_EQ(w.Text(kIdcStatus), "");
    w.Click(kIdcStopTest);
    ASSERT_TRUE(PumpUntil([&] { return !w.dialog->RunControl().WorkerActive(); }));
    ASSERT_TRUE(PumpUntil([&] { return !w.window->ResultLine().empty(); }));
    const std::string line = w.Text(kIdcStatus);
    EXPECT_TRUE(std::regex_match(
        line, std::regex("E: Generic Flash Disk: stopped at [0-9]+% of the write pass "
                         "\\(Full Test, [0-9.]+ s\\)")))
        << line;
    EXPECT_TRUE(ChoicesEnabled(w.window->Host()));
    w.window->Close();
}

TEST(QtResultLine, ChoosingAnotherDriveClearsTheLineTheMapAndTheCountersADeviceEventKeepsThem) {
    QtWindow w({Drive("E:", 1'000'000'000, "Kingston", "DataTraveler 3.0"),
                BayDrive("F:", 2'000'000'000)});
    w.Open();
    const Ended ended = RunToTheEnd(w, 0, false);
    ASSERT_NE(ended.line, "");
    ASSERT_GT(w.dialog->Graph().PlotCount(), 0);
    const int counters[] = {kIdcTestingSector, kIdcSectorsRemaining, kIdcAmountTested,
                            kIdcAmountRemaining};
    ASSERT_NE(w.Text(kIdcAmountTested), "");

    // The kernel reports a change (closing a drive written to does): the list is refilled and
    // the same drive selected again after timer 1; the result stays.
    w.dialog->WindowProc(kWmDeviceChange, kDbtDevNodesChanged, 0);
    PumpUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(w.Text(kIdcStatus), ended.line);
    // Choosing the same drive again keeps it too.
    w.Select(0);
    EXPECT_EQ(w.Text(kIdcStatus), ended.line);

    w.Select(1);
    ASSERT_EQ(w.Text(kIdcDriveLetter), "F:");
    EXPECT_EQ(w.Text(kIdcStatus), "");
    EXPECT_EQ(w.window->ResultLine(), "");
    EXPECT_EQ(w.dialog->Graph().PlotCount(), 0);
    for (int id : counters)
        EXPECT_EQ(w.Text(id), "") << id;
    // Nor does a later refresh of the dialog's texts bring it back.
    w.dialog->WindowProc(kWmDeviceChange, kDbtDevNodesChanged, 0);
    PumpUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(w.Text(kIdcStatus), "");
    w.window->Close();
}

// Checks that pass, with what a drive holds today.
class HoldingTargets : public os::ITargetSafety {
public:
    os::TargetCheck Check(const std::string& drive) override {
        os::TargetCheck check;
        check.pin.drive = drive;
        check.contents = "dos partition table; vfat 'STICK' 7.9 GB";
        return check;
    }
};

TEST(QtResultLine, TheQuestionNamesTheDriveItsModelSizeAndContentsBelowItsOwnText) {
    QtWindow w({Drive("E:", 8'000'000'000, "Kingston", "DataTraveler 3.0")});
    w.UseTargets(std::make_unique<HoldingTargets>());
    w.Open();
    w.host().answers = {kIdNo};
    w.Click(kIdcStartTest);
    const auto boxes = w.host().BoxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string(kConfirmText) +
                            "\n\nE: Kingston DataTraveler 3.0, 8.00 GB, holds: dos partition "
                            "table; vfat 'STICK' 7.9 GB");
    EXPECT_FALSE(w.dialog->RunControl().WorkerActive());
    w.window->Close();
}

} // namespace
} // namespace corvane
