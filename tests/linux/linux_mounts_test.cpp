/*
 * Tests how kernel mount and swap tables are parsed and how a disk, a partition or an image file
 * is described against them. ParseMountInfo and ParseSwaps turn mountinfo and swaps text into
 * entries, undoing the kernel's octal escapes. DescribeTarget joins those entries with the fake
 * machine's sysfs and holders to list the mounts and swaps that use a target, mark system mounts,
 * and name what holds it. The target safety check turns a mounted file system into a one-line
 * refusal. LinuxTargetTest writes the fake mountinfo and swaps files in its constructor, so every
 * test sees the same machine.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "linux/fake_machine.h"
#include "os/linux/linux_mounts.h"
#include "os/linux/linux_target.h"
#include "os/linux/linux_target_safety.h"

namespace corvane::os::linux_os::testing {
namespace {

TEST(LinuxMountInfo, ParsesFieldsAndUndoesEscapes) {
    const auto mounts = ParseMountInfo(
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
        "91 27 8:17 / /media/user/MY\\040STICK rw,nosuid shared:50 master:3 - vfat /dev/sdb1 "
        "rw,uid=1000\n"
        "92 27 8:18 /sub\\011dir /mnt/back\\134slash rw - ext4 /dev/disk\\040one rw\n"
        "garbage line\n"
        "93 27 8:19 / /mnt/no-separator rw ext4 /dev/sdb3 rw\n"
        "94 27 x:y / /mnt/bad-number rw - ext4 /dev/sdb4 rw\n"
        "95 27 0:45 / /mnt/unterminated\\04 rw - btrfs /dev/sdc1 rw\n"
        "96 27 0:46 / /mnt/wide\\412 rw - tmpfs \\777 rw");
    // Eight lines go in and five come out. Dropped are the garbage line, the line without the " -
    // " separator, and the line whose device number is x:y. The cut and too-wide escapes keep
    // their entries.
    ASSERT_EQ(mounts.size(), 5U);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].major, 254U);
    EXPECT_EQ(mounts[0].minor, 0U);
    EXPECT_EQ(mounts[0].source, "/dev/vda");
    // Octal escapes are undone: \040 becomes a space, here and in the third entry's source, \011 a
    // tab and \134 a backslash.
    EXPECT_EQ(mounts[1].mountPoint, "/media/user/MY STICK");
    EXPECT_EQ(mounts[1].fsType, "vfat"); // found after the optional fields
    EXPECT_EQ(mounts[1].source, "/dev/sdb1");
    EXPECT_EQ(mounts[1].minor, 17U);
    EXPECT_EQ(mounts[2].root, "/sub\tdir");
    EXPECT_EQ(mounts[2].mountPoint, "/mnt/back\\slash");
    EXPECT_EQ(mounts[2].source, "/dev/disk one");
    EXPECT_EQ(mounts[3].mountPoint, "/mnt/unterminated\\04"); // a cut escape stays as it is
    EXPECT_EQ(mounts[3].source, "/dev/sdc1");
    // No byte is written above \377: \412 would wrap round to a newline, so it is not an escape.
    EXPECT_EQ(mounts[4].mountPoint, "/mnt/wide\\412");
    EXPECT_EQ(mounts[4].source, "\\777");
}

// The first line of the swaps table is the column header and is dropped. Each later line gives
// only its first field, with \040 undone.
TEST(LinuxMountInfo, SwapsSkipTheHeader) {
    EXPECT_EQ(ParseSwaps("Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
                         "/dev/sdb2                               partition\t1048572\t\t0\t\t-2\n"
                         "/swap\\040file                          file\t\t524284\t\t0\t\t-3\n"),
              (std::vector<std::string>{"/dev/sdb2", "/swap file"}));
    // A table with only the header yields no swaps.
    EXPECT_TRUE(ParseSwaps("Filename\tType\tSize\tUsed\tPriority\n").empty());
}

// The fake machine with its root file system on an encrypted volume dm-0 over sda2, /boot on
// sda1, a stick partition mounted twice and its second partition as swap, and an image file
// behind loop3, which is mounted.
class LinuxTargetTest : public ::testing::Test {
protected:
    LinuxTargetTest() {
        // Makes dm-0 a holder of sda2, so the root mount, reported on dm-0, counts against sda and
        // sda2.
        machine.AddHolder(machine.sda2, machine.dm0);
        image = machine.root + "/fake stick.img";
        std::ofstream(image) << "image";
        // Ties loop3 to the image file, so describing the file finds loop3 as its holder and the
        // mount of /dev/loop3.
        FakeSysfs::Write(machine.loop3 + "/loop/backing_file", image + "\n");
        // sdb1 (8:17) is mounted twice with different roots, so both mount points must be reported
        // for the stick.
        FakeSysfs::Write(machine.root + "/mountinfo",
                         "27 1 253:0 / / rw - ext4 /dev/mapper/root rw\n"
                         "28 27 8:1 / /boot rw - ext4 /dev/sda1 rw\n"
                         "91 27 8:17 / /media/user/MY\\040STICK rw - vfat /dev/sdb1 rw\n"
                         "92 27 8:17 /photos /srv/photos rw - vfat /dev/sdb1 rw\n"
                         "93 27 7:3 / /mnt/image rw - ext2 /dev/loop3 rw\n");
        // The swap entry names sdb2 under the fake machine's dev folder, and that path is what the
        // description's swaps give back.
        FakeSysfs::Write(machine.root + "/swaps", "Filename\tType\tSize\tUsed\tPriority\n" +
                                                      machine.dev +
                                                      "/sdb2 partition 1048572 0 -2\n");
        env = machine.Env();
    }

    // Flattens each mount to "device mountpoint", plus " system" when it is marked so, so a whole
    // list is compared in one expectation.
    static std::vector<std::string> MountPoints(const TargetDescription& t) {
        std::vector<std::string> points;
        for (const auto& m : t.mounts)
            points.push_back(m.device + " " + m.mountPoint + (m.system ? " system" : ""));
        return points;
    }

    FakeMachine machine;
    std::string image;
    LinuxDriveEnv env;
};

TEST_F(LinuxTargetTest, AStickWithMountedPartitionsAndSwap) {
    const TargetDescription t = DescribeTarget(env, "sdb");
    EXPECT_EQ(t.kind, TargetDescription::Kind::BlockDevice);
    EXPECT_EQ(t.wholeDisk, "sdb");
    EXPECT_FALSE(t.partition);
    EXPECT_TRUE(t.removable);
    EXPECT_EQ(MountPoints(t),
              (std::vector<std::string>{"sdb1 /media/user/MY STICK", "sdb1 /srv/photos"}));
    EXPECT_EQ(t.swaps, (std::vector<std::string>{machine.dev + "/sdb2"}));
    EXPECT_FALSE(t.HoldsRoot());
    EXPECT_TRUE(t.HoldsSystem()); // swap in use
}

TEST_F(LinuxTargetTest, ARootBehindADeviceMapperHolderIsFound) {
    const TargetDescription t = DescribeTarget(env, "sda");
    EXPECT_FALSE(t.removable);
    EXPECT_EQ(t.holders, (std::vector<std::string>{"dm-0"}));
    // Both mounts of sda are marked system: root reached through the holder dm-0, and /boot on
    // sda1.
    EXPECT_EQ(MountPoints(t), (std::vector<std::string>{"dm-0 / system", "sda1 /boot system"}));
    EXPECT_TRUE(t.HoldsRoot());
    EXPECT_TRUE(t.HoldsSystem());

    // The partition keeps only the root mount that sits on it through dm-0; /boot on sda1 is not
    // its own.
    const TargetDescription part = DescribeTarget(env, "sda2");
    EXPECT_TRUE(part.partition);
    EXPECT_EQ(part.wholeDisk, "sda");
    EXPECT_EQ(MountPoints(part), (std::vector<std::string>{"dm-0 / system"}));
}

TEST_F(LinuxTargetTest, APartitionReportsOnlyItsOwnMounts) {
    const TargetDescription t = DescribeTarget(env, "sdb2");
    EXPECT_TRUE(t.partition);
    EXPECT_TRUE(t.removable); // the whole disk's attribute
    EXPECT_TRUE(t.mounts.empty());
    EXPECT_EQ(t.swaps.size(), 1U);
}

TEST_F(LinuxTargetTest, AnImageFileReportsTheMountsOfItsLoopDevice) {
    const TargetDescription t = DescribeTarget(env, image);
    EXPECT_EQ(t.kind, TargetDescription::Kind::RegularFile);
    // The name is the file name alone, without its folder.
    EXPECT_EQ(t.name, "fake stick.img");
    EXPECT_TRUE(t.wholeDisk.empty());
    EXPECT_EQ(t.holders, (std::vector<std::string>{"loop3"}));
    EXPECT_EQ(MountPoints(t), (std::vector<std::string>{"loop3 /mnt/image"}));
    EXPECT_FALSE(t.HoldsSystem());
}

// A mount point named after a label that holds control characters: the refusal stays one line,
// with the characters as the kernel escapes them.
TEST_F(LinuxTargetTest, ARefusalShowsControlCharactersOfAMountPointEscaped) {
    // The label holds \012 (newline) and \011 (tab). The expected refusal keeps those two escaped
    // but shows \040 as a space.
    FakeSysfs::Write(machine.root + "/mountinfo",
                     "91 27 8:17 / /media/user/X\\012Verdict:\\040genuine\\011! rw - vfat "
                     "/dev/sdb1 rw\n");
    FakeSysfs::Write(machine.root + "/swaps", "Filename\tType\tSize\tUsed\tPriority\n");
    const TargetCheck check = MakeLinuxTargetSafety(env)->Check("sdb");
    ASSERT_TRUE(check.refusal.has_value());
    EXPECT_EQ(*check.refusal, "sdb has a mounted file system (/media/user/X\\012Verdict: "
                              "genuine\\011!); unmount it first, then run the test again");
}

TEST_F(LinuxTargetTest, UnmountedAndMissingTargets) {
    const TargetDescription cd = DescribeTarget(env, "sr0");
    EXPECT_EQ(cd.kind, TargetDescription::Kind::BlockDevice);
    EXPECT_TRUE(cd.mounts.empty());
    EXPECT_FALSE(cd.HoldsSystem());
    // sdy is not a disk of the fake machine, and a path that does not exist is Missing too. The
    // machine's root folder exists but is neither a block device nor a regular file, so it is
    // Other.
    EXPECT_EQ(DescribeTarget(env, "sdy").kind, TargetDescription::Kind::Missing);
    EXPECT_EQ(DescribeTarget(env, machine.root + "/none").kind, TargetDescription::Kind::Missing);
    EXPECT_EQ(DescribeTarget(env, machine.root).kind, TargetDescription::Kind::Other);
}

} // namespace
} // namespace corvane::os::linux_os::testing
