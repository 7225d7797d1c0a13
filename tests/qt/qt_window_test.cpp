// The main window hosted by Qt, on the offscreen platform, with the worker running for real
// against simulated drives: its pixels, its drive list, a whole run, closing during a run and
// a drive this process may not write to.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "hosts/host_platform.h"
#include "hosts/qt/qt_main_window.h"
#include "hosts/write_access.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_system.h"
#include "qt_window_fixture.h"
#include "sizetest/size_test_texts.h"
#include "support/plot_watching_meltrick.h"
#include "support/test_run_fixture.h"
#include "support/window_run_steps.h"

namespace corvane {
namespace {

using testing::BayDrive;
using testing::PumpUntil;
using testing::QtWindow;

QRgb Pixel(Colour c) {
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

TEST(QtMainWindow, IsEightHundredThirtyBySixHundredWithTheMapGridAtItsPixels) {
    QtWindow w({BayDrive("E:", 8'000'000'000)});
    w.Open();
    const QImage shot = w.window->Host().Window()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(830, 600));

    // The controls the window moves are where the template table puts them.
    for (const DialogControl& c : MainDialogTemplate().controls) {
        const QPoint at = w.window->Host().Item(c.id)->pos();
        if (c.finalPosition) {
            EXPECT_EQ(at, QPoint(c.finalPosition->x, c.finalPosition->y)) << c.id;
        }
    }

    // The map's picture from its window's origin: the frame and coarse grid in the default
    // frame colour, the fine grid at half its strength, the background black, and the five
    // pixels right of the picture left to the dialog.
    const QPoint map = w.window->Host().Item(kIdcGraph)->pos();
    const Colour frame = 7171437, fine = 0x00363636, background = 0;
    const struct {
        int x, y;
        Colour colour;
    } pixels[] = {{0, 0, frame},      {500, 100, frame},   {100, 480, frame}, {50, 3, frame},
                  {3, 32, frame},     {5, 2, fine},        {2, 5, fine},      {495, 7, fine},
                  {2, 2, background}, {7, 478, background}};
    for (const auto& p : pixels)
        EXPECT_EQ(shot.pixel(map + QPoint(p.x, p.y)), Pixel(p.colour)) << p.x << "," << p.y;
    for (int x : {501, 503, 505}) {
        const QRgb beside = shot.pixel(map + QPoint(x, 100));
        EXPECT_NE(beside, Pixel(frame)) << x;
        EXPECT_NE(beside, Pixel(background)) << x;
    }
}

// The widgets as the window arranges them: none lies over another (the table has no group box
// meant to hold others), all inside the window, and a click on the middle of each, the chooser
// and its label included, reaches that control and no other.
TEST(QtMainWindow, NoControlLiesOverAnotherOrOutsideTheWindow) {
    QtWindow w({BayDrive("E:", 8'000'000'000)});
    w.Open();
    QWidget& window = *w.window->Host().Window();
    const auto& controls = MainDialogTemplate().controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const QWidget& a = *w.window->Host().Item(controls[i].id);
        const QRect at = a.geometry();
        EXPECT_TRUE(a.isVisible()) << controls[i].id;
        EXPECT_TRUE(window.rect().contains(at)) << controls[i].id;
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const QRect other = w.window->Host().Item(controls[j].id)->geometry();
            EXPECT_FALSE(at.intersects(other)) << controls[i].id << " and " << controls[j].id;
        }
        const QWidget* hit = window.childAt(at.center());
        while (hit != nullptr && hit != &a && hit->parentWidget() != &window)
            hit = hit->parentWidget();
        EXPECT_EQ(hit, &a) << controls[i].id;
    }
    w.window->Close();
}

TEST(QtMainWindow, TheComboListsTheBayThatCorvaneSimNames) {
    setenv(kSimBayVariable, CORVANE_SOURCE_DIR "/examples/bay.ini", 1);
    HostPlatform front = MakeHostPlatform();
    unsetenv(kSimBayVariable);
    ASSERT_TRUE(front.platform) << front.error;
    ASSERT_TRUE(front.simulated);
    qt::QtMainWindow::Options options;
    options.simulated = true;
    options.readSetting = [](const std::string&, int def) {
        return static_cast<std::uint32_t>(def);
    };
    options.writeSetting = [](const std::string&, int) { return true; };
    qt::QtMainWindow window(*front.platform, options);
    ASSERT_TRUE(window.Open());
    auto* combo = qobject_cast<QComboBox*>(window.Host().Item(kIdcDriveCombo));
    // The four removable drives of the bay, sorted; the fixed C: is left out.
    ASSERT_EQ(combo->count(), 4);
    const char* names[] = {"(E:) ", "(F:) ", "(G:) ", "(H:) "};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(combo->itemText(i).startsWith(names[i])) << combo->itemText(i).toStdString();
    EXPECT_TRUE(combo->itemText(1).contains("SanDisk Cruzer Blade"));
    EXPECT_EQ(combo->currentIndex(), 0);
    window.Close();
}

TEST(QtMainWindow, QuickTestOfAWrappingFakeShowsWhatTheSharedTableSays) {
    const testing::WindowRun& expected = testing::QuickTestOfAWrappingFake();
    QtWindow w(expected.drives);
    w.Open();
    w.Select(expected.comboLine);
    ASSERT_EQ(w.Text(kIdcDriveLetter), expected.drive);
    w.host().answers.assign(expected.answers.begin(), expected.answers.end());
    w.Click(kIdcStartTest);
    ASSERT_TRUE(PumpUntil([&] { return !w.dialog->RunControl().WorkerActive(); }));

    const auto events = testing::QuestionsAbove(w.host().Events(), "box ");
    EXPECT_EQ(testing::FirstMissingStep(events, expected.steps), "");
    EXPECT_EQ(testing::QuestionsAbove(w.host().BoxTexts()), expected.boxes);
    EXPECT_EQ(w.dialog->CountsAtClear(), expected.plotCountsAtClear);
    EXPECT_EQ(testing::EventsWithPrefix(events, "bar Writing Data").size(), expected.writePassBars);
    EXPECT_EQ(testing::EventsWithPrefix(events, "bar ").back(), expected.lastBar);
    for (const auto& [id, text] : expected.textsAtEnd)
        EXPECT_EQ(w.Text(id), text) << id;
    EXPECT_EQ(w.Drive("E:").OpenHandles(), 0);
    w.window->Close();
}

TEST(QtMainWindow, ClosingDuringATwoTerabyteFullTestEndsWithinSeconds) {
    QtWindow w({BayDrive("E:", 2'000'000'000'000)});
    w.Open();
    w.Click(kIdcFullTest);
    w.host().answers = {kIdYes, kIdYes}; // a format offer would be accepted: none must come
    w.Click(kIdcStartTest);
    // Well into the write pass: blocks written, the map and the bar moving.
    ASSERT_TRUE(PumpUntil([&] { return w.dialog->Graph().PlotCount() > 0; }));
    ASSERT_TRUE(w.dialog->RunControl().WorkerActive());

    const auto closing = std::chrono::steady_clock::now();
    w.window->Close();
    const auto took = std::chrono::steady_clock::now() - closing;
    // The bound is for a hang, not for speed: the worker stops at its next block.
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_FALSE(w.dialog->RunControl().WorkerActive());
    EXPECT_EQ(w.window->Host().Window(), nullptr);
    EXPECT_EQ(w.Drive("E:").OpenHandles(), 0);
    EXPECT_EQ(w.dialog->RunControl().LastOutcome(), SizeTestOutcome::Aborted);
    // Nothing of the run after the close: no verdict, no format offer.
    EXPECT_EQ(testing::QuestionsAbove(w.host().BoxTexts()), std::vector<std::string>{kConfirmText});
}

TEST(QtMainWindow, ADeviceEventDuringTheConfirmationLeavesTheRunOnTheConfirmedDrive) {
    QtWindow w({BayDrive("E:", 8'000'000'000), BayDrive("F:", 16'000'000'000)});
    w.Open();
    w.Select(1);
    ASSERT_EQ(w.Text(kIdcDriveLetter), "F:");
    std::string runDrive;
    CTestRunControl& run = w.dialog->RunControl();
    run.onRunStarted = [&runDrive, started = run.onRunStarted](
                           const std::string& drive, std::uint64_t size, std::uint32_t sectorSize) {
        runDrive = drive;
        started(drive, size, sectorSize);
    };
    int keptLine = -1;
    std::string keptDrive;
    w.host().boxAnswerer = [&](const std::string& text, const std::string&, std::uint32_t style) {
        if (testing::QuestionAbove(text) != kConfirmText)
            return (style & kMbYesNo) ? kIdNo : kIdOk;
        // While the question is open the kernel reports a device (udev announces a change
        // whenever a descriptor opened for writing is closed): the list is refilled, replacing
        // the record of the drive the user is asked about, and F: stays selected; timer 1's
        // handler (100 ms on) must leave it so.
        w.dialog->WindowProc(kWmDeviceChange, kDbtDevNodesChanged, 0);
        keptLine = w.host().ComboGetCurSel(kIdcDriveCombo);
        PumpUntil([] { return false; }, std::chrono::milliseconds(500));
        keptDrive = w.Text(kIdcDriveLetter);
        return kIdYes;
    };
    w.Click(kIdcStartTest);
    ASSERT_TRUE(PumpUntil([&] { return !run.WorkerActive(); }));
    EXPECT_EQ(keptLine, 1);
    EXPECT_EQ(keptDrive, "F:");
    EXPECT_EQ(runDrive, "F:");
    EXPECT_EQ(run.LastOutcome(), SizeTestOutcome::Genuine);
    w.window->Close();
}

TEST(QtMainWindow, StartOnADriveItMayNotWriteSaysHowToGetTheRightsAndNothingElse) {
    QtWindow w({BayDrive("E:", 8'000'000'000)});
    w.Open();
    w.refuseRights = true;
    const auto before = w.host().Events().size();
    w.Click(kIdcStartTest);
    const auto boxes = w.host().BoxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("does not let corvane-gui write to E:"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("pkexec corvane-gui"), std::string::npos) << boxes[0];
    // No confirmation, no run, no control changed.
    const auto events = w.host().Events();
    EXPECT_EQ(events.size(), before + 1);
    EXPECT_FALSE(w.dialog->RunControl().WorkerActive());
    EXPECT_FALSE(w.dialog->RunControl().LastOutcome().has_value());
    EXPECT_TRUE(w.window->Host().Item(kIdcStartTest)->isEnabled());
    EXPECT_FALSE(w.window->Host().Item(kIdcStopTest)->isEnabled());

    // With the rights back, the same click asks for the confirmation.
    w.refuseRights = false;
    w.host().answers = {kIdNo};
    w.Click(kIdcStartTest);
    EXPECT_EQ(testing::QuestionAbove(w.host().BoxTexts().back()), kConfirmText);
    w.window->Close();
}

TEST(QtMainWindow, TheWindowMenuOpensTheAboutBox) {
    QtWindow w({BayDrive("E:", 8'000'000'000)});
    w.Open();
    std::string caption, title;
    // The About box runs modally: read it and close it from inside its own loop.
    QTimer::singleShot(200, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || top->windowTitle() != "About")
                continue;
            caption = top->windowTitle().toStdString();
            for (QLabel* label : top->findChildren<QLabel*>())
                if (label->text().startsWith("Corvane"))
                    title = label->text().toStdString();
            top->close();
        }
    });
    EXPECT_TRUE(w.dialog->WindowProc(kWmSysCommand, kIdmAboutBox, 0));
    EXPECT_EQ(caption, "About");
    EXPECT_EQ(title, "Corvane V1.0");
    w.window->Close();
}

} // namespace
} // namespace corvane
