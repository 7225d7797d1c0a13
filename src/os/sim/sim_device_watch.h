#pragma once
#include <memory>

#include "os/device_watch.h"
#include "os/sim/sim_bay.h"

namespace corvane::os::sim {

// The device events of a bay: each wait plays the next step of the simulated user's re-plug
// (SimDriveBay::PlayReplugStep); once nothing more happens, a wait lasts its whole timeout.
// A window's event loop still watches the machine's events (machine, may be null), as it did
// before the bay: they are what makes it list the drives, and so read the bay file, again.
std::unique_ptr<IDeviceWatch> OpenSimDeviceWatch(SimDriveBay& bay,
                                                 std::unique_ptr<IDeviceWatch> machine);

} // namespace corvane::os::sim
