// A destructive run writes only the device the user confirmed: the bay's checks pin a drive,
// and a drive swapped for another under its name between the question and the open is refused
// with nothing written.
#include <gtest/gtest.h>

#include "base/last_error.h"
#include "drives/pinned_drives.h"
#include "os/sim/sim_target_safety.h"
#include "support/test_run_fixture.h"

namespace corvane::testing {
namespace {

using os::VolumeAccess;
using os::VolumeShare;

TEST(TargetPin, TheBayPinsADriveAndKnowsAnotherUnderItsName) {
    os::sim::SimDriveBay bay({BayDrive("E:", 64 * kMiB)});
    const auto targets = os::sim::MakeSimTargetSafety(bay);
    const os::TargetCheck e = targets->Check("E:");
    ASSERT_FALSE(e.refusal);
    EXPECT_FALSE(e.pin.identity.empty());
    EXPECT_EQ(targets->Recheck(e.pin), std::nullopt);

    EXPECT_EQ(targets->Check("F:").refusal, "F: is not a drive this machine has");
    // Another stick plugged in under the same letter.
    bay.Replace({BayDrive("E:", 32 * kMiB)});
    EXPECT_EQ(targets->Recheck(e.pin), os::NotConfirmedText("E:"));
    bay.Replace({});
    EXPECT_EQ(targets->Recheck(e.pin), "E: is not a drive this machine has");
}

TEST(TargetPin, WritesReachOnlyThePinnedDevice) {
    os::sim::SimDriveBay bay({BayDrive("E:", 64 * kMiB), BayDrive("F:", 64 * kMiB)});
    const auto targets = os::sim::MakeSimTargetSafety(bay);
    std::vector<std::string> refused;
    PinnedDriveSystem pinned(bay, {targets->Check("E:").pin},
                             [&](const std::string& line) { refused.push_back(line); });

    EXPECT_NE(pinned.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite), nullptr);
    // Reading is not destroying: the drive list and the panel still read every drive.
    EXPECT_NE(pinned.OpenVolume("F:", VolumeAccess::Read, VolumeShare::ReadWrite), nullptr);
    EXPECT_TRUE(refused.empty());

    EXPECT_EQ(pinned.OpenVolume("F:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite), nullptr);
    EXPECT_EQ(LastOsError(), kNotConfirmedError);
    bay.Replace({BayDrive("E:", 16 * kMiB), BayDrive("F:", 64 * kMiB)});
    EXPECT_EQ(pinned.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite), nullptr);
    EXPECT_EQ(refused,
              (std::vector<std::string>{os::NotConfirmedText("F:"), os::NotConfirmedText("E:")}));
}

TEST(TargetPin, ARunWritesTheConfirmedDriveAndNothingWhenItWasSwappedDuringTheQuestion) {
    TestRunFixture kept({BayDrive("E:", 8 * kMiB)});
    kept.Platform().targets = os::sim::MakeSimTargetSafety(kept.Bay());
    ASSERT_EQ(kept.Run("E:", 0), SizeTestOutcome::Genuine);
    EXPECT_FALSE(kept.Writes().empty());

    TestRunFixture swapped({BayDrive("E:", 8 * kMiB)});
    swapped.Platform().targets = os::sim::MakeSimTargetSafety(swapped.Bay());
    swapped.host.onQuestion = [&] { swapped.Bay().Replace({BayDrive("E:", 4 * kMiB)}); };
    EXPECT_EQ(swapped.Run("E:", 0), std::nullopt);
    EXPECT_TRUE(swapped.Writes().empty());
    const std::vector<std::string> boxes = swapped.BoxTexts();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), os::NotConfirmedText("E:"));
}

} // namespace
} // namespace corvane::testing
