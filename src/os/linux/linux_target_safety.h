#pragma once
#include <memory>

#include "os/linux/linux_drive_env.h"
#include "os/target_safety.h"

namespace corvane::os::linux_os {

// The checks before a Linux drive is destroyed: not the running system, nothing mounted from
// it in any mount namespace, no swap, no device or loop device built on it, not held by the
// kernel (an exclusive open is refused), not read-only, and not an image file another program
// writes; pinned by what its open descriptor reaches (see DeviceIdentity).
std::unique_ptr<ITargetSafety> MakeLinuxTargetSafety(LinuxDriveEnv env = {});

} // namespace corvane::os::linux_os
