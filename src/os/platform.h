#pragma once
#include <functional>
#include <memory>

#include "os/clock.h"
#include "os/device_watch.h"
#include "os/drives.h"
#include "os/formatter.h"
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
    // The formatter a host runs after a test on a real drive, and the fix's; null where the
    // system offers none (on Windows the window offers the system's format dialog after a
    // test, and the formatter serves the fix alone).
    std::unique_ptr<IFormatter> formatter;
    // Opens a watch of the system's device events; empty where the window system brings its
    // own (Windows).
    std::function<std::unique_ptr<IDeviceWatch>()> openDeviceWatch;
    // The clock that timed measurements read; null for the machine's steady clock.
    std::shared_ptr<IMonotonicClock> clock;
};

// The platform's clock, or the machine's steady clock.
inline const IMonotonicClock& ClockOf(const Platform& platform) {
    static const SteadyClock steady;
    if (platform.clock)
        return *platform.clock;
    return steady;
}

} // namespace corvane::os
