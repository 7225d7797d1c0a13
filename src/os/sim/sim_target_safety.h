#pragma once
#include <memory>

#include "os/sim/sim_bay.h"
#include "os/target_safety.h"

namespace corvane::os::sim {

// The checks before a simulated drive is destroyed: it is in the bay, and a run writes only
// the very drive that was asked about (one pulled and plugged in again under its name is
// another drive). The bay outlives the checks.
std::unique_ptr<ITargetSafety> MakeSimTargetSafety(SimDriveBay& bay);

} // namespace corvane::os::sim
