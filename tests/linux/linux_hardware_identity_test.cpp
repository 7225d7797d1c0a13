// The USB device and the card behind a disk, read from a fake sysfs tree laid out as the
// kernel lays it out: the nearest USB device up the tree and never a folder outside it, the
// card's decoded registers, and attributes that are missing or garbled.
#include <gtest/gtest.h>

#include <filesystem>

#include "linux/fake_machine.h"
#include "os/linux/linux_drives.h"
#include "os/linux/linux_hardware_identity.h"

namespace corvane::os::linux_os::testing {
namespace {

namespace fs = std::filesystem;

const std::string kStickDevice = "pci0000:00/0000:00:14.0/usb1/1-1";
const std::string kRootHub = "pci0000:00/0000:00:14.0/usb1";

class LinuxHardwareIdentityTest : public ::testing::Test {
protected:
    LinuxHardwareIdentityTest() {
        // The root hub above the stick is a USB device too: the stick's own must be taken.
        Usb(kRootHub, "1d6b", "0002", "Linux 6.1.0 xhci-hcd", "xHCI Host Controller",
            "0000:00:14.0");
        Usb(kStickDevice, "0781", "5567", "SanDisk", "Cruzer Blade", "4C530001230101117171");
    }

    void Usb(const std::string& device, const std::string& vendor, const std::string& product,
             const std::string& manufacturer, const std::string& name, const std::string& serial) {
        const std::string dir = machine.sys + "/devices/" + device + "/";
        FakeSysfs::Write(dir + "idVendor", vendor + "\n");
        FakeSysfs::Write(dir + "idProduct", product + "\n");
        FakeSysfs::Write(dir + "manufacturer", manufacturer + "\n");
        FakeSysfs::Write(dir + "product", name + "\n");
        if (!serial.empty())
            FakeSysfs::Write(dir + "serial", serial + "\n");
    }

    void Card(const std::string& attribute, const std::string& value) {
        FakeSysfs::Write(machine.sys + "/devices/" + kSdCard + "/" + attribute, value + "\n");
    }

    FakeMachine machine;
    std::unique_ptr<IDriveSystem> drives = MakeLinuxDrives(machine.Env());
};

TEST_F(LinuxHardwareIdentityTest, StickNamesItsOwnUsbDevice) {
    const UsbDeviceIdentity want{0x0781, 0x5567, "SanDisk", "Cruzer Blade", "4C530001230101117171"};
    for (const char* name : {"sdb", "sdb1"}) {
        SCOPED_TRACE(name);
        const DeviceIdentity identity = drives->Identity(name);
        ASSERT_TRUE(identity.usb.has_value());
        EXPECT_EQ(*identity.usb, want);
        EXPECT_FALSE(identity.card.has_value());
    }
}

TEST_F(LinuxHardwareIdentityTest, DisksOffUsbAndNamesOfNoDiskHaveNone) {
    for (const char* name : {"sda", "sr0", "nvme0n1", "vda", "loop12", "sdz", "", "../sdb"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(drives->Identity(name), DeviceIdentity{});
    }
}

// A loop device is known by the file behind it, and by nothing else: attached anew under
// another number it is the same device.
TEST_F(LinuxHardwareIdentityTest, LoopDeviceNamesItsBackingFile) {
    DeviceIdentity want;
    want.loopBackingFile = "/var/tmp/fake stick.img";
    EXPECT_EQ(drives->Identity("loop3"), want);
    EXPECT_EQ(LoopBackingFileOf(machine.sdb), "");
}

TEST_F(LinuxHardwareIdentityTest, MissingAndGarbledUsbAttributes) {
    // No serial, ids that are not four hex digits, a control character in the product.
    fs::remove(machine.sys + "/devices/" + kStickDevice + "/serial");
    Usb(kStickDevice, "zz81", "55670", "SanDisk",
        "Cruzer\x01"
        "Blade",
        "");
    const std::optional<UsbDeviceIdentity> usb = UsbIdentityOf(machine.Env(), machine.sdb);
    ASSERT_TRUE(usb.has_value());
    EXPECT_FALSE(usb->vendorId.has_value());
    EXPECT_FALSE(usb->productId.has_value());
    EXPECT_EQ(usb->product, "Cruzer?Blade");
    EXPECT_EQ(usb->serial, "");

    // Four characters with a 0x before two hex digits are not the four digits the kernel writes.
    Usb(kStickDevice, "0x81", "0X67", "SanDisk", "Cruzer Blade", "");
    const std::optional<UsbDeviceIdentity> prefixed = UsbIdentityOf(machine.Env(), machine.sdb);
    ASSERT_TRUE(prefixed.has_value());
    EXPECT_FALSE(prefixed->vendorId.has_value());
    EXPECT_FALSE(prefixed->productId.has_value());
}

TEST_F(LinuxHardwareIdentityTest, DeviceLinkOutsideTheDeviceTreeIsNotFollowed) {
    // A disk whose device link was pointed at a folder planted elsewhere, with USB attributes
    // of its own: nothing there is taken.
    const std::string planted = machine.root + "/planted/1-9";
    Usb("../../planted/1-9", "dead", "beef", "Planted", "Planted", "PLANTED");
    ASSERT_TRUE(fs::exists(planted + "/idVendor"));
    const std::string disk = machine.AddDisk("sdq", "65:0", 2048);
    fs::create_directory_symlink(planted, disk + "/device");
    EXPECT_FALSE(UsbIdentityOf(machine.Env(), disk).has_value());
}

TEST_F(LinuxHardwareIdentityTest, CardRegistersOfAnSdCard) {
    Card("hwrev", "0x1");
    Card("fwrev", "0x0");
    Card("serial", "0x12345678");
    Card("date", "03/2021");
    Card("cid", "035344534431364780123456780153ab");
    Card("csd", "400e00325b5900007a337f800a400000");
    const DeviceIdentity identity = drives->Identity("mmcblk0");
    ASSERT_TRUE(identity.card.has_value());
    EXPECT_FALSE(identity.usb.has_value());
    const CardIdentity& card = *identity.card;
    EXPECT_EQ(card.manufacturerId, 0x03U);
    EXPECT_EQ(card.oemId, 0x5344U);
    EXPECT_EQ(card.name, "SD16G");
    EXPECT_EQ(card.revision, "1.0");
    EXPECT_EQ(card.serial, 0x12345678U);
    EXPECT_EQ(card.date, "03/2021");
    EXPECT_EQ(card.cid, "035344534431364780123456780153ab");
    EXPECT_EQ(card.csd.size(), 32U);

    // The eMMC of the machine gives fewer attributes; what it gives is taken.
    const DeviceIdentity emmc = drives->Identity("mmcblk1");
    ASSERT_TRUE(emmc.card.has_value());
    EXPECT_EQ(emmc.card->manufacturerId, 0x45U);
    EXPECT_EQ(emmc.card->name, "DG4032");
    EXPECT_FALSE(emmc.card->serial.has_value());
}

TEST_F(LinuxHardwareIdentityTest, GarbledCardAttributesAreLeftOut) {
    Card("manfid", "0x1234567890"); // more than 32 bits
    Card("oemid", "SD");            // not a number
    Card("serial", "-1");
    Card("hwrev", "0x1"); // without fwrev: no revision
    fs::remove(machine.sys + "/devices/" + kSdCard + "/fwrev");
    Card("cid", "0353445344313647801234567801zzzz");
    Card("csd", "400e");
    Card("name", "S\x1b[2J");
    const std::optional<CardIdentity> card = CardIdentityOf(machine.mmcblk0);
    ASSERT_TRUE(card.has_value());
    EXPECT_FALSE(card->manufacturerId.has_value());
    EXPECT_FALSE(card->oemId.has_value());
    EXPECT_FALSE(card->serial.has_value());
    EXPECT_EQ(card->revision, "");
    EXPECT_EQ(card->cid, "");
    EXPECT_EQ(card->csd, "");
    EXPECT_EQ(card->name, "S?[2J");
}

TEST_F(LinuxHardwareIdentityTest, CardFolderWithoutRegistersIsNoCard) {
    for (const char* attribute : {"type", "name", "oemid", "manfid", "fwrev"})
        fs::remove(machine.sys + "/devices/" + kSdCard + "/" + attribute);
    EXPECT_FALSE(CardIdentityOf(machine.mmcblk0).has_value());
}

TEST(SysfsHex, Numbers) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"0x000003", 3U},    {"5567", 0x5567U}, {"0XfFfF", 0xFFFFU}, {"0xffffffff", 0xFFFFFFFFU},
        {"0x100000000", {}}, {"", {}},          {"0x", {}},          {"12g4", {}},
        {" 12", {}},         {"-1", {}},        {"0x0x1", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSysfsHex(c.text), c.value) << c.text;
}

} // namespace
} // namespace corvane::os::linux_os::testing
