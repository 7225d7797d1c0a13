#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "os/device_identity.h"
#include "os/linux/linux_drive_env.h"

namespace corvane::os::linux_os {

// The USB device a whole disk sits on: from the disk's device folder up, the first folder that
// has idVendor (a USB device, never one of its interfaces), staying below <sysRoot>/devices.
// Its ids, manufacturer, product and serial attributes; nullopt when the disk is not on USB.
std::optional<UsbDeviceIdentity> UsbIdentityOf(const LinuxDriveEnv& env,
                                               const std::string& diskDir);

// The card of an mmcblk disk, from the attributes the kernel decodes of its card registers
// (manfid, oemid, name, hwrev, fwrev, serial, date, cid, csd); nullopt for other disks and for
// a card folder that has none of them.
std::optional<CardIdentity> CardIdentityOf(const std::string& diskDir);

// The file a loop disk was attached to (its loop/backing_file attribute); empty for other
// disks and for a loop device with nothing attached.
std::string LoopBackingFileOf(const std::string& diskDir);

// A number sysfs writes in hex ("0x000003", "5567"): at most eight hex digits, nothing else.
std::optional<std::uint32_t> ParseSysfsHex(const std::string& text);

} // namespace corvane::os::linux_os
