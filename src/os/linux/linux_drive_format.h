#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "os/formatter.h"

namespace corvane::os::linux_os {

// What formatting a drive for use came to: done, or the step that failed and why.
struct DriveFormatResult {
    bool done = false;
    std::string device;    // "/dev/sdb"
    std::string partition; // "/dev/sdb1" once it exists
    std::string error;     // when not done: the failed step and the tool's own words
    // The new partition as the kernel placed it after reading the table again, in bytes.
    std::optional<std::uint64_t> startBytes;
    std::optional<std::uint64_t> bytes;
};

// Makes a tested drive usable again: one partition of type 7 spanning the whole device (an
// MBR table written by sfdisk, with the old signatures wiped) and an exFAT file system on it
// (mkfs.exfat). drive is a whole block device, by name ("sdb") or path ("/dev/sdb"); anything
// else is refused before a tool runs. Each command and everything it wrote go to log.
DriveFormatResult FormatDriveExfat(const std::string& drive,
                                   const std::function<void(const std::string&)>& log);

// Why drive is not a whole block device that can take a partition table; nullopt when it is.
std::optional<std::string> CannotPartition(const std::string& drive);

// Has the kernel read the table just written to drive's first sector (BLKRRPART, or partx
// when the kernel does not take it), waits for layout's partition, checks it is that one and
// gives it its file system (mkfs.exfat, or mkfs.vfat -F 32). sfdisk is not run: it probes the
// whole drive, and a fake that fails reads past its real size makes it fail. Refused as
// FormatDriveExfat refuses.
DriveFormatResult FormatNewPartition(const std::string& drive, const PartitionLayout& layout,
                                     const std::function<void(const std::string&)>& log);

// The formatter above on the platform seam.
std::unique_ptr<IFormatter> MakeLinuxFormatter();

} // namespace corvane::os::linux_os
