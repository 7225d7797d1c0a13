// The sysfs attributes and system tables the Linux backend reads about a drive, from a tree
// laid out as the kernel lays it out, with the texts taken from the input (NUL-separated:
// dev, size, removable, mountinfo, swaps, then a USB device's idVendor, idProduct and serial
// and a card's manfid, oemid, serial, name and cid). Listing, resolving and typing the drive
// never fail worse than leaving it out; a device number taken is the one the text spells; an
// id taken is the one its hex digits spell, and no text shown holds a control character.
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "os/linux/linux_bus_type.h"
#include "os/linux/linux_device_family.h"
#include "os/linux/linux_drive_name.h"
#include "os/linux/linux_drive_type.h"
#include "os/linux/linux_hardware_identity.h"
#include "os/linux/linux_sysfs.h"

namespace fs = std::filesystem;
using namespace corvane::os::linux_os;
using corvane::os::CardIdentity;
using corvane::os::UsbDeviceIdentity;

namespace {

void Put(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<long>(text.size()));
}

struct Tree {
    Tree() : scratch("mountinfo") {
        env.sysRoot = scratch.Dir() + "/sys";
        env.devRoot = scratch.Dir() + "/dev";
        env.mountInfoPath = scratch.Path();
        env.swapsPath = scratch.Dir() + "/swaps";
        disk = env.sysRoot + "/devices/virtual/block/sdz";
        fs::create_directories(disk + "/holders");
        fs::create_directories(env.sysRoot + "/block");
        fs::create_directories(env.sysRoot + "/class/block");
        fs::create_directories(env.devRoot);
        fs::create_directory_symlink(disk, env.sysRoot + "/block/sdz");
        fs::create_directory_symlink(disk, env.sysRoot + "/class/block/sdz");
        // Disks on a USB device and on a card, reached by their folders only (never listed).
        usbDevice = env.sysRoot + "/devices/pci0000:00/usb1/1-1";
        usbDisk = env.sysRoot + "/devices/virtual/block/sdy";
        fs::create_directories(usbDevice + "/1-1:1.0/host6/6:0:0:0");
        fs::create_directories(usbDisk);
        fs::create_directory_symlink(usbDevice + "/1-1:1.0/host6/6:0:0:0", usbDisk + "/device");
        card = env.sysRoot + "/devices/mmc0/mmc0:0001";
        cardDisk = card + "/block/mmcblk9";
        fs::create_directories(cardDisk);
        fs::create_directory_symlink(card, cardDisk + "/device");
    }
    corvane::fuzz::ScratchFile scratch;
    LinuxDriveEnv env;
    std::string disk;
    std::string usbDevice, usbDisk, card, cardDisk;
};

bool Shown(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

// Four hex digits and nothing else, as idVendor is written.
bool FourHexDigits(std::string_view text) {
    return text.size() == 4 && text.find_first_not_of("0123456789abcdefABCDEF") == text.npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Tree tree;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view fields[13];
    for (std::string_view& f : fields) {
        const std::size_t nul = rest.find('\0');
        f = rest.substr(0, nul);
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    Put(tree.disk + "/dev", fields[0]);
    Put(tree.disk + "/size", fields[1]);
    Put(tree.disk + "/removable", fields[2]);
    Put(tree.env.mountInfoPath, fields[3]);
    Put(tree.env.swapsPath, fields[4]);
    Put(tree.usbDevice + "/idVendor", fields[5]);
    Put(tree.usbDevice + "/idProduct", fields[6]);
    Put(tree.usbDevice + "/serial", fields[7]);
    Put(tree.card + "/manfid", fields[8]);
    Put(tree.card + "/oemid", fields[9]);
    Put(tree.card + "/serial", fields[10]);
    Put(tree.card + "/name", fields[11]);
    Put(tree.card + "/cid", fields[12]);

    if (ReadDevNumber(tree.disk)) {
        // Taken only when the text is two numbers and a colon.
        const std::string text = ReadAttribute(tree.disk + "/dev");
        FUZZ_CHECK(text.find_first_not_of("0123456789:") == std::string::npos &&
                       text.find(':') == text.rfind(':') && text.front() != ':' &&
                       text.back() != ':',
                   text);
    }
    if (const auto names = ListDriveNames(tree.env)) {
        for (const std::string& n : *names)
            FUZZ_CHECK(n == "sdz", n);
    }
    const ResolvedDrive drive = ResolveDrive(tree.env, "sdz");
    (void)DriveTypeOf(drive);
    (void)BusTypeOf(tree.env, tree.disk);
    (void)MountsOn(tree.env, DeviceAndPartitions(drive));
    (void)SwapsOn(tree.env, DeviceAndPartitions(drive));

    const std::optional<UsbDeviceIdentity> usb = UsbIdentityOf(tree.env, tree.usbDisk);
    FUZZ_CHECK(usb.has_value(), "the USB device was not found");
    const std::string vendor = ReadAttribute(tree.usbDevice + "/idVendor");
    FUZZ_CHECK(usb->vendorId.has_value() == FourHexDigits(vendor), vendor);
    if (usb->vendorId)
        FUZZ_CHECK(*usb->vendorId == std::stoul(vendor, nullptr, 16), vendor);
    FUZZ_CHECK(Shown(usb->serial), usb->serial);
    if (const std::optional<CardIdentity> card = CardIdentityOf(tree.cardDisk)) {
        FUZZ_CHECK(Shown(card->name) && Shown(card->date), card->name);
        FUZZ_CHECK(card->cid.empty() || card->cid.size() == 32, card->cid);
        if (card->manufacturerId)
            FUZZ_CHECK(ParseSysfsHex(ReadAttribute(tree.card + "/manfid")) == card->manufacturerId,
                       "manfid");
    }
    return 0;
}
