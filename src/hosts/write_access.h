#pragma once
#include <optional>
#include <string>

#include "os/target_safety.h"

namespace corvane {

// What the user is told when the system does not let program (the name to run, such as
// "corvane-gui") write to drive: that, why (error, an errno), and how to run it with the rights.
std::string WriteAccessRefusalText(const std::string& drive, const std::string& program, int error);

// The text above when this process may not write to the real drive for want of rights;
// nullopt when it may, or when the check fails for another reason (a drive that vanished),
// which the test itself meets and reports as it always does.
std::optional<std::string> WriteAccessRefusal(os::ITargetSafety& targets, const std::string& drive,
                                              const std::string& program);

} // namespace corvane
