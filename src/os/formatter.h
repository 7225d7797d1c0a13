#pragma once
#include <functional>
#include <string>

namespace corvane::os {

// What formatting a drive for use came to: done, or the step that failed and why.
struct FormatOutcome {
    bool done = false;
    std::string device;    // the device formatted ("/dev/sdb")
    std::string partition; // its new partition ("/dev/sdb1") once it exists
    std::string error;     // when not done: the failed step and the tool's own words
};

// The system's way of making a tested drive usable again, where it has one to run itself (on
// Windows the dialog offers the system's own format instead).
class IFormatter {
public:
    virtual ~IFormatter() = default;
    // One partition spanning the whole drive with an exFAT file system. Each command the
    // system runs and everything it wrote go to log. A drive that is not a whole device is
    // refused before anything runs.
    virtual FormatOutcome FormatExfat(const std::string& drive,
                                      const std::function<void(const std::string&)>& log) = 0;
};

} // namespace corvane::os
