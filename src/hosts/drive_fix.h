#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "drives/partition_plan.h"
#include "os/platform.h"

namespace corvane {

// What making a fake usable at its real size came to.
struct FixReport {
    // Nothing was written: the drive was not the pinned one, or the system has no formatter.
    bool refused = false;
    bool done = false;
    std::string partition; // "/dev/sdb1" once it exists
    // What the user is told: each check and its result, or the failed step and why.
    std::string text;
};

// Makes one partition where plan says, with its file system, on a drive that was confirmed
// and pinned (platform.drives opens only the pinned device for writing): tries the blocks at
// the partition's last sector and just past it (a drive that does not keep them is refused,
// with no table written), writes the table's
// erase unit (zeros, then the MBR), has the formatter make the file system, then checks where the
// system placed the partition, reads the table back from the drive, and writes and reads back
// a block at the partition's last sector and one just past it (restoring both), with the table
// read again after them. drive is the whole device that takes the table
// (IFormatter::WholeDevice); the formatter is told pin's identity to compare. say gets each
// step as it starts.
FixReport FixDrive(os::Platform& platform, const std::string& drive,
                   const std::optional<os::TargetPin>& pin, const PartitionPlan& plan,
                   os::FileSystemKind fileSystem,
                   const std::function<void(const std::string&)>& say);

} // namespace corvane
