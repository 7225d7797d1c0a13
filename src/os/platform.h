#pragma once
#include <memory>

#include "os/drives.h"
#include "os/settings.h"
#include "os/system.h"
#include "os/target_safety.h"

namespace corvane::os {

// Everything the portable logic needs from the operating system, built once by a front end's
// main (or by a test) and handed down explicitly.
struct Platform {
    std::unique_ptr<ISystem> system;
    std::unique_ptr<ISettingsProvider> settings;
    std::unique_ptr<IDriveSystem> drives;
    // The checks before a drive is destroyed; null where the system offers none (Windows, whose
    // raw volume path is the lock and dismount of the drive itself), when nothing is refused.
    std::unique_ptr<ITargetSafety> targets;
};

} // namespace corvane::os
