#pragma once
#include <string>

namespace corvane::os::linux_os {

// What the open descriptor fd reached, as one comparable text: for a block device its device
// number, the kernel's media sequence number (a new number for every disk the kernel sees,
// also for a stick plugged in again under the same name or a loop device attached anew) and
// its byte length; for a regular file its file system, inode and length. Empty when fd cannot
// be examined.
std::string DeviceIdentity(int fd);

// Whether the block device at fd is read-only (write-protected, or made so by the kernel).
bool DeviceReadOnly(int fd);

} // namespace corvane::os::linux_os
