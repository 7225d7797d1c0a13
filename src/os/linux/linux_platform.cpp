/*
 * Builds the Linux Platform, filling each service slot with its Linux implementation.
 */
#include "os/linux/linux_drive_format.h"
#include "os/linux/linux_drives.h"
#include "os/linux/linux_system.h"
#include "os/linux/linux_target_safety.h"
#include "os/linux/linux_uevent.h"
#include "os/native.h"

namespace corvane::os {

std::unique_ptr<Platform> MakeNativePlatform() {
    auto platform = std::make_unique<Platform>();
    platform->system = linux_os::MakeLinuxSystem();
    platform->settings = linux_os::MakeLinuxSettings();
    platform->drives = linux_os::MakeLinuxDrives();
    platform->targets = linux_os::MakeLinuxTargetSafety();
    platform->formatter = linux_os::MakeLinuxFormatter();
    // A factory, not a socket: each call makes a new UeventSocket, so nothing is opened until a
    // watch is asked for.
    platform->openDeviceWatch = [] { return std::make_unique<linux_os::UeventSocket>(); };
    return platform;
}

} // namespace corvane::os
