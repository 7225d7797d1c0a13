#include "hosts/host_platform.h"

#include <cstdlib>

#include "os/native.h"
#include "os/sim/sim_bay_file.h"
#include "os/sim/sim_clock.h"
#include "os/sim/sim_device_watch.h"
#include "os/sim/sim_target_safety.h"

namespace corvane {

HostPlatform MakeHostPlatform() {
    HostPlatform result;
    const char* bayFile = std::getenv(kSimBayVariable);
    if (bayFile != nullptr && *bayFile != '\0') {
        // The bay replaces the drives only: system services and settings stay the machine's.
        os::sim::BayLoad load = os::sim::LoadBayFile(bayFile);
        if (!load.bay) {
            result.error = load.error;
            return result;
        }
        result.platform = os::MakeNativePlatform();
        // The machine's own checks know nothing of the bay's drives, whose names may be a real
        // drive's: the bay's checks replace them.
        result.platform->targets = os::sim::MakeSimTargetSafety(*load.bay);
        // A wait for a drive to come back plays the bay's re-plug.
        result.platform->openDeviceWatch = [bay = load.bay.get(),
                                            machine = result.platform->openDeviceWatch] {
            return os::sim::OpenSimDeviceWatch(*bay, machine ? machine() : nullptr);
        };
        result.platform->drives = std::move(load.bay);
        // A bay drive's name may be a real drive's: nothing the machine formats is reached
        // through it.
        result.platform->formatter.reset();
        // The bay's drives spend their time on the bay's clock: what is timed is their pace.
        result.platform->clock = std::make_shared<os::sim::SimClock>();
        result.simulated = true;
        return result;
    }
    result.platform = os::MakeNativePlatform();
    return result;
}

} // namespace corvane
