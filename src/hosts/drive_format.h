#pragma once
#include <optional>
#include <string>

#include "os/platform.h"

namespace corvane {

// What answering Yes to the format offer did to a real drive on Linux.
struct FormatReport {
    bool done = false;
    std::string text; // what the user is told: the result, or the failed tool's own words
};

// Makes the tested drive usable again, one partition spanning it with an exFAT file system
// (sfdisk and mkfs.exfat, their command lines and output in the log). Both the window and the
// terminal use it; neither calls it for a simulated drive, whose name may be a real one's.
// With target checks, nothing is formatted unless drive is still the pinned device and nothing
// holds it.
FormatReport FormatTestedDrive(os::Platform& platform, const std::string& drive,
                               const std::optional<os::TargetPin>& pin);

} // namespace corvane
