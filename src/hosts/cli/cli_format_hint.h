#pragma once
#include <cstdint>
#include <string>

#include "drives/partition_plan.h"

namespace corvane::cli {

// The device path of the first partition of a block device: a name that ends in a digit takes
// "p" before the number ("/dev/mmcblk0p1", "/dev/nvme0n1p1"), any other name takes the number
// alone ("/dev/sdb1").
std::string FirstPartitionPath(const std::string& device);

// What the terminal says in place of the system's formatter: the command that formats a
// drive letter again, or the commands that make a block device usable again.
std::string FormatHintText(const std::string& drive);

// The closing line that names the fix of a drive whose first verifiedBytes hold their data:
// the command with that size, or why no partition can be made there.
std::string FixHintText(const std::string& drive, std::uint64_t verifiedBytes,
                        std::uint32_t sectorSize);

// The closing line after a deep test whose good blocks are not one area from the start of the
// drive: the blocks written last survived, so no partition can be placed by that result.
std::string NoFixPlaceText(const std::string& drive);

// What the terminal prints in place of the fix on a simulated drive: the commands that make
// plan's partition on a real drive of that name.
std::string FixCommandsText(const std::string& drive, const PartitionPlan& plan, bool fat32);

// The same for corvane-cli on Windows, which runs no such commands: the steps it takes on the
// disk that holds the letter.
std::string FixStepsTextWindows(const std::string& drive, const PartitionPlan& plan, bool fat32);

} // namespace corvane::cli
