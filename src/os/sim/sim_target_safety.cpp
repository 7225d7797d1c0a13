/*
 * Checks a drive name against the bay. The name is always pinned. A name the bay lacks, or whose
 * drive is gone, gets a refusal. Otherwise the drive's current identity is pinned with it.
 */
#include "os/sim/sim_target_safety.h"

namespace corvane::os::sim {
namespace {

class SimTargetSafety : public ITargetSafety {
public:
    explicit SimTargetSafety(SimDriveBay& bay) : bay_(bay) {}

    TargetCheck Check(const std::string& drive) override {
        TargetCheck check;
        check.pin.drive = drive;
        const std::shared_ptr<SimDrive> found = bay_.Drive(drive);
        if (!found || found->Gone())
            check.refusal = drive + " is not a drive this machine has";
        else
            check.pin.identity = found->Identity();
        return check;
    }

private:
    SimDriveBay& bay_;
};

} // namespace

std::unique_ptr<ITargetSafety> MakeSimTargetSafety(SimDriveBay& bay) {
    return std::make_unique<SimTargetSafety>(bay);
}

} // namespace corvane::os::sim
