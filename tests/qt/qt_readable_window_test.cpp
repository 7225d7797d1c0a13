// The Linux main window read and used as a person does: every caption whole in the font the
// window uses, the model's longest name whole in its field, the keyboard's way through the
// window, About at hand, and No as the question's default answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "hosts/qt/qt_message_box.h"
#include "hosts/qt/qt_readable_window.h"
#include "qt_window_fixture.h"
#include "sizetest/size_test_texts.h"

namespace corvane {
namespace {

using testing::BayDrive;
using testing::PumpUntil;
using testing::QtWindow;

os::sim::SimDriveConfig StorageDevice() {
    os::sim::SimDriveConfig c = BayDrive("G:", 64'000'000'000);
    c.vendor = "Generic";
    c.product = "STORAGE DEVICE";
    return c;
}

// The room a line edit leaves for its text: inside its frame and its own margin of two
// pixels on each side.
int TextRoom(const QLineEdit& edit) {
    const int frame = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
    return edit.width() - 2 * frame - 4;
}

TEST(QtReadableWindow, EveryCaptionRadioAndValueFitsItsControlInTheWindowsFont) {
    QtWindow w({StorageDevice()});
    w.Open();
    ASSERT_EQ(w.Text(kIdcModel), "STORAGE DEVICE");
    QWidget& window = *w.window->Host().Window();
    int captions = 0;
    for (const DialogControl& c : MainDialogTemplate().controls) {
        QWidget* widget = w.window->Host().Item(c.id);
        const QFontMetrics metrics(widget->font());
        if (auto* label = qobject_cast<QLabel*>(widget); label && c.id != kIdcStatus) {
            ++captions;
            // One line each: a wrapped caption would lose its second line below the box.
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width())
                << label->text().toStdString();
            EXPECT_GE(label->height(), metrics.height()) << label->text().toStdString();
        }
        // The texts that a run gives the two captions of its pass.
        const char* passTexts[] = {kWritingSectorLabel, kVerifyingSectorLabel, kAmountWrittenLabel,
                                   kAmountVerifiedLabel};
        if (c.id == kIdcTestingSectorLabel || c.id == kIdcAmountTestedLabel) {
            for (const char* text : passTexts)
                EXPECT_LE(metrics.horizontalAdvance(text),
                          qobject_cast<QLabel*>(widget)->contentsRect().width())
                    << text;
        }
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            EXPECT_GE(radio->width(), radio->sizeHint().width()) << radio->text().toStdString();
        }
        if (auto* field = qobject_cast<QLineEdit*>(widget); field && field->isReadOnly()) {
            EXPECT_LE(metrics.horizontalAdvance(field->text()), TextRoom(*field))
                << c.id << " " << field->text().toStdString();
        }
    }
    // The heading and fifteen captions of the column, and the chooser's label.
    EXPECT_EQ(captions, 17);

    // The About button lies over no control and inside the window.
    QPushButton* found = nullptr;
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == qt::kAboutButtonText)
            found = button;
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->isVisible());
    EXPECT_TRUE(window.rect().contains(found->geometry()));
    for (const DialogControl& c : MainDialogTemplate().controls)
        EXPECT_FALSE(found->geometry().intersects(w.window->Host().Item(c.id)->geometry())) << c.id;
    w.window->Close();
}

// The widgets that have the keyboard after each Tab from the chooser.
std::vector<QWidget*> TabStops(QWidget& chooser, int count) {
    chooser.setFocus();
    std::vector<QWidget*> visited;
    for (int i = 0; i < count; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    return visited;
}

TEST(QtReadableWindow, TabGoesChooserModeStartStopAndPassesNoReadOnlyField) {
    QtWindow w({BayDrive("E:", 8'000'000'000)});
    w.Open();
    qt::QtDialogHost& host = w.window->Host();
    QWidget& window = *host.Window();
    window.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() != nullptr; }));
    // The window opens with the chooser in hand.
    EXPECT_EQ(QApplication::focusWidget(), host.Item(kIdcDriveCombo));

    // Idle, Stop Test is disabled and out of the way; here it is enabled as a run has it. The
    // modes are one stop, at the checked one, as a group of radios is; arrows move in it.
    host.EnableDlgItem(kIdcStopTest, true);
    QWidget* chooser = host.Item(kIdcDriveCombo);
    const struct { int checked; } cases[] = {{kIdcQuickTest}, {kIdcFullTest}, {kIdcQuickTest}};
    for (const auto& c : cases) {
        w.Click(c.checked);
        const std::vector<QWidget*> expected = {host.Item(c.checked), host.Item(kIdcStartTest),
                                                host.Item(kIdcStopTest), chooser};
        const std::vector<QWidget*> visited = TabStops(*chooser, 4);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(visited[i], expected[i])
                << c.checked << " tab " << i << ": " << visited[i]->metaObject()->className();
    }
    // Right of Quick Test is Full Test, chosen.
    w.Click(kIdcQuickTest);
    host.Item(kIdcQuickTest)->setFocus();
    QTest::keyClick(host.Item(kIdcQuickTest), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), host.Item(kIdcFullTest));
    EXPECT_EQ(host.GetCheckedRadioButton(kIdcQuickTest, kIdcFullTest), kIdcFullTest);
    host.EnableDlgItem(kIdcStopTest, false);
    w.window->Close();
}

TEST(QtReadableWindow, F1AndTheAboutButtonOpenTheAboutBox) {
    QtWindow w({BayDrive("E:", 8'000'000'000)});
    w.Open();
    QWidget& window = *w.window->Host().Window();
    window.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() != nullptr; }));
    int opened = 0;
    // The About box runs modally: count it and close it from inside its own loop.
    auto closeAbout = [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle() == "About") {
                ++opened;
                top->close();
            }
    };
    QTimer::singleShot(200, closeAbout);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(opened, 1);

    QTimer::singleShot(200, closeAbout);
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == qt::kAboutButtonText)
            QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(opened, 2);
    w.window->Close();
}

TEST(QtReadableWindow, EnterOnTheQuestionAnswersNo) {
    QWidget owner;
    QTimer::singleShot(100, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(
        qt::ShowMessageBox(&owner, kConfirmText, kConfirmCaption, kMbYesNo | kMbIconExclamation),
        kIdNo);
}

} // namespace
} // namespace corvane
