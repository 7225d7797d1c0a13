// The window on the machine's own drives, as root: a drive the kernel holds is refused before
// the question, and not a byte of it changes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "hosts/qt/qt_main_window.h"
#include "hosts/qt/qt_script_drives.h"
#include "linux/loop_device.h"
#include "os/native.h"
#include "recording_qt_host.h"

namespace corvane {
namespace {

// The whole device, read in large pieces: a byte-wise stream iterator over 64 MiB takes minutes
// under ThreadSanitizer, which checks every call.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    std::string piece(1 << 20, '\0');
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
        bytes.append(piece.data(), static_cast<std::size_t>(in.gcount()));
    return bytes;
}

TEST(QtHeldDrive, ADriveTheKernelHoldsIsRefusedBeforeTheQuestion) {
    std::string whyNot;
    const auto loop = os::linux_os::testing::LoopDevice::Attach(64 * 1024 * 1024, whyNot);
    if (!loop)
        GTEST_SKIP() << whyNot;
    const std::string before = Bytes(loop->device);
    // Another program's exclusive claim, as a mounted file system or a journal holds a device.
    const int claim = open(loop->device.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
    ASSERT_GE(claim, 0);

    std::unique_ptr<os::Platform> platform = os::MakeNativePlatform();
    // The loop device is listed as a removable drive would be.
    platform->drives =
        std::make_unique<qt::ScriptDrives>(std::move(platform->drives), std::set{loop->name});
    qt::QtMainWindow::Options options;
    options.readSetting = [](const std::string&, int def) {
        return static_cast<std::uint32_t>(def);
    };
    options.writeSetting = [](const std::string&, int) { return true; };
    auto recording = std::make_unique<testing::RecordingQtHost>("corvane-gui");
    testing::RecordingQtHost& host = *recording;
    qt::QtMainWindow window(*platform, options, std::move(recording));
    ASSERT_TRUE(window.Open());
    auto* combo = qobject_cast<QComboBox*>(window.Host().Item(kIdcDriveCombo));
    int line = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).contains(QString::fromStdString("(" + loop->name + ")")))
            line = i;
    ASSERT_GE(line, 0) << "the loop device is not listed";
    combo->setCurrentIndex(line);
    emit combo->activated(line);
    host.answers = {kIdYes};
    qobject_cast<QAbstractButton*>(window.Host().Item(kIdcStartTest))->click();

    const auto boxes = host.BoxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], loop->name + " is held by the system (a file system mounted elsewhere, a "
                                     "journal or another program); nothing was written");
    EXPECT_FALSE(window.Dialog().RunControl().WorkerActive());
    EXPECT_FALSE(window.Dialog().RunControl().LastOutcome().has_value());
    window.Close();
    close(claim);
    EXPECT_EQ(Bytes(loop->device), before);
}

} // namespace
} // namespace corvane
