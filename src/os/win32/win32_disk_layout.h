#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "os/formatter.h"

namespace corvane::os::win32_os {

// Where the system reads the one partition of a disk, in bytes.
struct PlacedPartition {
    std::uint64_t startBytes = 0;
    std::uint64_t bytes = 0;
};

// Gives disk (a whole disk opened for reading and writing, named name in the lines) a new MBR
// through the system's own requests, so that the system knows the partition it then offers:
// IOCTL_DISK_CREATE_DISK with layout's signature, IOCTL_DISK_SET_DRIVE_LAYOUT_EX with its one
// partition (in sectorSize-byte sectors), IOCTL_DISK_UPDATE_PROPERTIES, and the table read
// back with IOCTL_DISK_GET_DRIVE_LAYOUT_EX. Each request goes to log. nullopt, with the failed
// request and the system's error in error, when one is refused or the table read back does
// not hold exactly one partition.
std::optional<PlacedPartition> GiveMbrLayout(HANDLE disk, const std::string& name,
                                             const PartitionLayout& layout,
                                             std::uint32_t sectorSize, std::string& error,
                                             const std::function<void(const std::string&)>& log);

// The system's words for an error code: "error 50: The request is not supported."
std::string SystemErrorText(DWORD code);

} // namespace corvane::os::win32_os
