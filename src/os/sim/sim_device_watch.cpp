/*
 * Wraps the machine's device watch for the bay. The descriptor and draining pass through to that
 * watch, or give -1 and false when there is none. Each wait first plays one re-plug step.
 */
#include "os/sim/sim_device_watch.h"

#include <thread>

namespace corvane::os::sim {
namespace {

class SimDeviceWatch : public IDeviceWatch {
public:
    SimDeviceWatch(SimDriveBay& bay, std::unique_ptr<IDeviceWatch> machine)
        : bay_(bay), machine_(std::move(machine)) {}

    int Descriptor() const override { return machine_ ? machine_->Descriptor() : -1; }
    bool DrainDriveChanges() override { return machine_ && machine_->DrainDriveChanges(); }
    bool WaitForDriveChange(std::chrono::milliseconds timeout) override {
        // A step played reports a drive change at once.
        if (bay_.PlayReplugStep())
            return true;
        // Sleeps instead of waiting on the machine's descriptor, so its events do not end this
        // wait early.
        std::this_thread::sleep_for(timeout);
        return false;
    }

private:
    SimDriveBay& bay_;
    std::unique_ptr<IDeviceWatch> machine_;
};

} // namespace

std::unique_ptr<IDeviceWatch> OpenSimDeviceWatch(SimDriveBay& bay,
                                                 std::unique_ptr<IDeviceWatch> machine) {
    return std::make_unique<SimDeviceWatch>(bay, std::move(machine));
}

} // namespace corvane::os::sim
