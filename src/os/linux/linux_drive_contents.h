#pragma once
#include <string>

namespace corvane::os::linux_os {

// What the device or image at fd holds today, as one line for the question before it is
// destroyed: its partition table and each partition's file system with label and size
// ("dos partition table; 1: ext4 'Photos' 58.0 GB"), or the file system on the whole device.
// Reads only. "no partition table or file system found" when nothing is recognised.
std::string DriveContents(int fd);

} // namespace corvane::os::linux_os
