#pragma once
#include <optional>
#include <string>

#include "os/drives.h"

namespace corvane {

// Whether this process may open drive for the test (read and write). When the system refuses
// for want of rights, the text that tells the user so and how to run the program with them
// (program is the name to run, "corvane-gui"); nullopt when the drive opened, or when it failed
// for another reason, which the test itself meets and reports as it always does.
std::optional<std::string> WriteAccessRefusal(os::IDriveSystem& drives, const std::string& drive,
                                              const std::string& program);

} // namespace corvane
