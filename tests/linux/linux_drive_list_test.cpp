/*
 * Checks the Linux drive system against a fake machine tree: which block devices it lists and in
 * what order, and the drive type and bus value it gives each name. It also checks that listing
 * fails without the block folder, and that a /dev node leading elsewhere is refused. The fixture
 * builds the machine first, and the drive system reads that machine's environment.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "base/last_error.h"
#include "linux/fake_machine.h"
#include "os/linux/linux_drives.h"

namespace corvane::os::linux_os::testing {
namespace {

class LinuxDriveListTest : public ::testing::Test {
protected:
    FakeMachine machine;
    // Declared after machine, so it is built from an environment whose tree already exists.
    std::unique_ptr<IDriveSystem> drives = MakeLinuxDrives(machine.Env());

    std::string ImageFile() {
        const std::string path = machine.root + "/stick.img";
        std::ofstream(path) << "image";
        return path;
    }
};

TEST_F(LinuxDriveListTest, ListsDrivableBlockDevicesInNaturalOrder) {
    const auto names = drives->LogicalDriveStrings();
    ASSERT_TRUE(names.has_value());
    // Not listed: loop0 (size 0), ram0, zram0, dm-0, and partitions.
    EXPECT_EQ(*names, (std::vector<std::string>{"loop3", "loop12", "mmcblk0", "mmcblk1", "nvme0n1",
                                                "sda", "sdb", "sdc", "sr0", "vda"}));
}

TEST_F(LinuxDriveListTest, NoBlockFolderMeansTheDrivesCannotBeListed) {
    // Without /sys/block the listing gives no value at all, not an empty list.
    std::filesystem::remove_all(machine.sys + "/block");
    EXPECT_FALSE(drives->LogicalDriveStrings().has_value());
}

TEST_F(LinuxDriveListTest, DriveTypes) {
    const std::string image = ImageFile();
    // Names and full paths both go through GetDriveType. A partition takes its disk's type, and
    // anything that is neither a known block device nor a file gives kDriveNoRootDir.
    const struct {
        std::string drive;
        DriveType type;
    } cases[] = {
        {"sdb", kDriveRemovable},
        {"sdb1", kDriveRemovable}, // a partition: its disk's
        {"sda", kDriveFixed},
        {"sdc", kDriveFixed},
        {"sr0", kDriveCdrom},
        {"mmcblk0", kDriveRemovable}, // SD card, removable 0
        {"mmcblk1", kDriveFixed},
        {"nvme0n1", kDriveFixed},
        {"loop3", kDriveFixed},
        {"ram0", kDriveRamdisk},
        {"zram0", kDriveRamdisk},
        {image, kDriveFixed},
        {"sdz", kDriveNoRootDir},
        {"", kDriveNoRootDir},
        {"..", kDriveNoRootDir},
        {machine.root + "/none", kDriveNoRootDir},
        {machine.root, kDriveNoRootDir}, // a folder
    };
    for (const auto& c : cases)
        EXPECT_EQ(drives->GetDriveType(c.drive), c.type) << c.drive;
}

TEST_F(LinuxDriveListTest, BusTypesFromTheDevicePath) {
    const struct {
        std::string drive;
        std::optional<std::int32_t> bus;
    } cases[] = {
        {"sdb", 7},
        {"sdb1", 7},
        {"sda", 11},
        {"sdc", 3},
        {"sr0", 11},
        {"mmcblk0", 12},
        {"mmcblk1", 13},
        {"nvme0n1", 17},
        {"vda", 14},
        {"loop3", std::nullopt},
        {"ram0", std::nullopt},
        {ImageFile(), std::nullopt},
        {"sdz", std::nullopt},
    };
    // Only drives with a device folder get a bus value; loop, ram, an image file and an unknown
    // name get none.
    for (const auto& c : cases)
        EXPECT_EQ(drives->BusType(c.drive), c.bus) << c.drive;
}

// A /dev entry that is not the device sysfs named (stale, or made by someone else) must never
// be opened in its place.
TEST_F(LinuxDriveListTest, ANodeOfAnotherDeviceIsNeverOpened) {
    std::string other;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        struct stat st {};
        if (stat(entry.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
            other = entry.path().string();
            break;
        }
    }
    if (other.empty())
        GTEST_SKIP() << "no block device on this machine to stand for a stale node";
    // sdb's node now leads to a real block device of this host, not to the device the fake sysfs
    // calls sdb.
    std::filesystem::create_symlink(other, machine.dev + "/sdb");

    const std::uint32_t enodev = static_cast<std::uint32_t>(ENODEV);
    // Clearing the last error before each call keeps an ENODEV left by the previous call from
    // satisfying the next check.
    SetLastOsError(0);
    EXPECT_EQ(drives->OpenVolume("sdb", VolumeAccess::Read, VolumeShare::ReadWrite), nullptr);
    EXPECT_EQ(LastOsError(), enodev);
    SetLastOsError(0);
    EXPECT_EQ(drives->OpenScsi("sdb"), nullptr);
    EXPECT_EQ(LastOsError(), enodev);
    SetLastOsError(0);
    EXPECT_FALSE(drives->Geometry("sdb").has_value());
    EXPECT_EQ(LastOsError(), enodev);
}

TEST(LinuxBusType, OnlyThePathBelowTheSysfsRootCounts) {
    // A tree kept below a folder called "usb1" must not make its SATA disk a USB one.
    FakeSysfs outer;
    std::filesystem::create_directory(outer.root + "/usb1");
    // The whole tree sits under a path containing usb1, so only the path below its sysfs root may
    // decide the bus. sda must keep the 11 it gets in a plain tree.
    FakeMachine machine(outer.root + "/usb1");
    const auto drives = MakeLinuxDrives(machine.Env());
    EXPECT_EQ(drives->BusType("sda"), 11);
    EXPECT_EQ(drives->BusType("loop3"), std::nullopt);
}

} // namespace
} // namespace corvane::os::linux_os::testing
