/*
 * Finds what identifies the hardware under a sysfs disk folder: the USB device above it, the card
 * of an mmcblk disk, or a loop disk's backing file. Hex attributes go through ParseSysfsHex and
 * free text through Shown; the lookups share no state and can be called in any order.
 */
#include "os/linux/linux_hardware_identity.h"

#include <filesystem>

#include "os/linux/linux_sysfs.h"

namespace corvane::os::linux_os {
namespace fs = std::filesystem;
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A descriptor string as shown: control characters, which a device may put anywhere, would
// break the line they are printed in.
std::string Shown(std::string text) {
    // Bytes from 0x80 up stay as they are, so UTF-8 text survives; "a\tb" becomes "a?b".
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

// An id as the kernel writes idVendor and idProduct: four hex digits, no 0x before them.
std::optional<std::uint16_t> UsbId(const std::string& text) {
    // The 0x test is needed because ParseSysfsHex alone would take "0x12" as 18 although it is not
    // four digits; "00ff" gives 255, while "ff" or "000ff" is refused.
    if (text.size() != 4 || text.starts_with("0x") || text.starts_with("0X"))
        return std::nullopt;
    const std::optional<std::uint32_t> value = ParseSysfsHex(text);
    if (!value)
        return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

} // namespace

std::optional<std::uint32_t> ParseSysfsHex(const std::string& text) {
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits.remove_prefix(2);
    // Eight digits at most keep the value within 32 bits, so the loop cannot overflow: "0x000003"
    // gives 3, while nine digits or a lone "0x" are refused.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

std::optional<UsbDeviceIdentity> UsbIdentityOf(const LinuxDriveEnv& env,
                                               const std::string& diskDir) {
    const std::string device = CanonicalPath(diskDir + "/device");
    const std::string devices = CanonicalPath(env.sysRoot + "/devices");
    // The trailing slash keeps a sibling such as <sysRoot>/devicesX from passing as inside; an
    // empty path from either lookup means no identity.
    if (device.empty() || devices.empty() || !device.starts_with(devices + "/"))
        return std::nullopt;
    // Walks up one folder at a time and stops before reaching the devices folder itself; the
    // nearest folder with idVendor wins.
    for (fs::path dir = device; dir.string().size() > devices.size(); dir = dir.parent_path()) {
        const std::string at = dir.string();
        if (!Exists(at + "/idVendor"))
            continue;
        UsbDeviceIdentity usb;
        usb.vendorId = UsbId(ReadAttribute(at + "/idVendor"));
        usb.productId = UsbId(ReadAttribute(at + "/idProduct"));
        usb.manufacturer = Shown(ReadAttribute(at + "/manufacturer"));
        usb.product = Shown(ReadAttribute(at + "/product"));
        usb.serial = Shown(ReadAttribute(at + "/serial"));
        return usb;
    }
    return std::nullopt;
}

std::optional<CardIdentity> CardIdentityOf(const std::string& diskDir) {
    if (!BaseName(diskDir).starts_with("mmcblk"))
        return std::nullopt;
    const std::string card = diskDir + "/device/";
    CardIdentity id;
    id.manufacturerId = ParseSysfsHex(ReadAttribute(card + "manfid"));
    id.oemId = ParseSysfsHex(ReadAttribute(card + "oemid"));
    id.name = Shown(ReadAttribute(card + "name"));
    const std::optional<std::uint32_t> hw = ParseSysfsHex(ReadAttribute(card + "hwrev"));
    const std::optional<std::uint32_t> fw = ParseSysfsHex(ReadAttribute(card + "fwrev"));
    // The revision is kept only when both parse: hwrev 0x1 and fwrev 0x2 give "1.2".
    if (hw && fw)
        id.revision = std::to_string(*hw) + "." + std::to_string(*fw);
    id.serial = ParseSysfsHex(ReadAttribute(card + "serial"));
    id.date = Shown(ReadAttribute(card + "date"));
    // A register is kept only as exactly 32 hex digits; anything else, an empty text included,
    // becomes empty.
    const auto hexRegister = [](const std::string& text) {
        for (const char c : text)
            if (HexDigit(c) < 0)
                return std::string();
        return text.size() == 32 ? text : std::string();
    };
    id.cid = hexRegister(ReadAttribute(card + "cid"));
    id.csd = hexRegister(ReadAttribute(card + "csd"));
    // When every field still equals a default CardIdentity, nothing usable was read and the card
    // counts as absent.
    if (id == CardIdentity{})
        return std::nullopt;
    return id;
}

std::string LoopBackingFileOf(const std::string& diskDir) {
    if (!BaseName(diskDir).starts_with("loop"))
        return {};
    return ReadAttribute(diskDir + "/loop/backing_file");
}

} // namespace corvane::os::linux_os
