// The raw volume through the real Win32 calls on a drive letter whose device is an image file:
// tests/win32/wine_drive.sh links the Wine prefix's "q::" device to the image, names the
// letter in CORVANE_WINE_DRIVE and the expected image in CORVANE_WINE_EXPECTED, runs this
// test alone, and compares the image with the expected one byte for byte afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/last_error.h"
#include "drives/inquiry.h"
#include "drives/scsi_command.h"
#include "os/native.h"
#include "os/win32/win32_disk_layout.h"
#include "os/win32/win32_handle.h"
#include "sizetest/raw_sector_access.h"

namespace corvane {
namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kBlockSectors = 4;

class NoBoxes : public IMessageBoxHost {
public:
    int MessageBox(const std::string& text, const std::string&, std::uint32_t) override {
        ADD_FAILURE() << "unexpected box: " << text;
        return kIdOk;
    }
};

// A block whose every byte tells the sector it was written at.
std::vector<std::uint8_t> BlockFor(std::uint64_t sector) {
    std::vector<std::uint8_t> block(kBlockSectors * kSector);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>((sector * 7 + i / kSector * 31 + i) & 0xFF);
    return block;
}

TEST(WineDrive, TheTestVolumeMovesEachBlockToItsOffset) {
    const char* letter = std::getenv("CORVANE_WINE_DRIVE");
    const char* expectedPath = std::getenv("CORVANE_WINE_EXPECTED");
    const char* sectors = std::getenv("CORVANE_WINE_SECTORS");
    if (letter == nullptr || expectedPath == nullptr || sectors == nullptr)
        GTEST_SKIP() << "run by tests/win32/wine_drive.sh, which makes the drive";
    const std::string drive = letter;
    const std::uint64_t total = std::strtoull(sectors, nullptr, 10);
    std::unique_ptr<os::Platform> platform = os::MakeNativePlatform();

    std::unique_ptr<os::IRawVolume> volume = OpenTestVolume(*platform->drives, drive);
    ASSERT_NE(volume, nullptr) << "error " << LastOsError();
    // The first block and the one after it, a block at an odd sector, one in the middle and the
    // last whole block.
    const std::uint64_t starts[] = {0, 4, 4097, total / 2 + 3, total - kBlockSectors};
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(total * kSector), 0);
    NoBoxes boxes;
    for (const std::uint64_t start : starts) {
        const std::vector<std::uint8_t> block = BlockFor(start);
        EXPECT_EQ(WriteSectors(*volume, start, kBlockSectors, block.data(),
                               static_cast<std::int32_t>(block.size()), kSector, boxes),
                  static_cast<std::int32_t>(block.size()))
            << "write at " << start << ", error " << LastOsError();
        std::copy(block.begin(), block.end(),
                  expected.begin() + static_cast<std::ptrdiff_t>(start * kSector));
    }
    for (const std::uint64_t start : starts) {
        std::vector<std::uint8_t> back(kBlockSectors * kSector);
        EXPECT_EQ(ReadSectors(*volume, start, kBlockSectors, back.data(),
                              static_cast<std::int32_t>(back.size()), kSector),
                  static_cast<std::int32_t>(back.size()))
            << "read at " << start;
        EXPECT_EQ(back, BlockFor(start)) << "read at " << start;
    }
    volume.reset();
    std::ofstream(expectedPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(expected.data()),
               static_cast<std::streamsize>(expected.size()));

    // What Wine answers besides reads and writes, reported for the record: the unit tests
    // with fakes cover each request where Wine has no answer.
    const std::optional<os::DiskGeometry> geometry = platform->drives->Geometry(drive);
    std::printf("wine drive: disk geometry %s\n",
                geometry ? "answered"
                         : ("not answered, error " + std::to_string(LastOsError())).c_str());
    const std::optional<std::int32_t> bus = platform->drives->BusType(drive);
    std::printf("wine drive: storage property (bus type) %s\n",
                bus ? ("answered: " + std::to_string(*bus)).c_str()
                    : ("not answered, error " + std::to_string(LastOsError())).c_str());
    CScsiCommand channel(*platform->drives, *platform->system);
    std::uint8_t inquiry[kInquiryLength] = {};
    const int sent = channel.associate(drive) == 1 ? SendInquiry(channel, inquiry) : -1;
    std::printf("wine drive: SCSI pass-through INQUIRY %s\n",
                sent == 0 ? "answered"
                          : ("not answered, error " + std::to_string(LastOsError())).c_str());
}

// The fix's Windows steps on the same letter. Wine gives a letter backed by a file no disk
// extents and no disk layout requests: the fix refuses the letter before anything is written,
// and the table step, tried on the letter's own device, names the request the system refused
// instead of claiming a table. The script's comparison of the image afterwards shows that
// nothing was written.
TEST(WineDrive, TheFixSaysWhatWineDoesNotDo) {
    const char* letter = std::getenv("CORVANE_WINE_DRIVE");
    if (letter == nullptr)
        GTEST_SKIP() << "run by tests/win32/wine_drive.sh, which makes the drive";
    const std::string drive = letter;
    std::unique_ptr<os::Platform> platform = os::MakeNativePlatform();
    ASSERT_NE(platform->formatter, nullptr);

    const std::optional<std::string> refusal = platform->formatter->CannotPartition(drive);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("does not say which disk holds it"), std::string::npos) << *refusal;
    EXPECT_EQ(platform->formatter->WholeDevice(drive), drive) << "no disk was found for it";
    std::printf("wine drive: fix %s %s\n", drive.c_str(), refusal->c_str());

    const std::string path = "\\\\.\\" + drive;
    os::win32_os::UniqueHandle device(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(device) << "error " << ::GetLastError();
    os::PartitionLayout layout;
    layout.firstSector = 8192;
    layout.sectors = 4096;
    layout.diskId = 0x1234ABCDu;
    std::string error;
    std::vector<std::string> said;
    const std::optional<os::win32_os::PlacedPartition> placed =
        os::win32_os::GiveMbrLayout(device.Get(), path, layout, kSector, error,
                                    [&said](const std::string& line) { said.push_back(line); });
    EXPECT_FALSE(placed) << "Wine took the disk layout requests: the fix can go further here";
    EXPECT_EQ(error.rfind("IOCTL_DISK_CREATE_DISK on " + path + " failed (error ", 0), 0u) << error;
    EXPECT_NE(error.find("the system was not given the partition table"), std::string::npos);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), error);
    std::printf("wine drive: %s\n", error.c_str());
}

} // namespace
} // namespace corvane
