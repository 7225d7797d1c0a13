#pragma once
#include <memory>

#include "os/formatter.h"

namespace corvane::os::win32_os {

// The fix on Windows: a drive letter whose volume is the only one of its disk gives the disk
// (\\.\PhysicalDriveN) for the table; the table goes to the system through its own disk
// requests (IOCTL_DISK_CREATE_DISK, IOCTL_DISK_SET_DRIVE_LAYOUT_EX, IOCTL_DISK_UPDATE_PROPERTIES),
// and the system's format program (format.com from the system folder) makes the file system on
// the volume the system then offers. A whole-drive format after a test is left to the system's
// format dialog, which the window offers.
std::unique_ptr<IFormatter> MakeWin32Formatter();

} // namespace corvane::os::win32_os
