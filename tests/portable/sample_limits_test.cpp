// What the Quick and Full Tests cannot see, shown on the bay: each drive here loses data, passes
// the sampling test named with it, and is found by the probe with its real size. These are the
// limits that a passing sample names after its verdict.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "os/sim/sim_bay.h"
#include "probe/probe_engine.h"
#include "sizetest/size_test_engine.h"
#include "sizetest/size_test_texts.h"
#include "support/sanitizers.h"
#include "support/test_depth.h"
#include "support/test_run_fixture.h"

namespace corvane {
namespace {

using os::sim::Beyond;
using os::sim::SimDriveConfig;
using testing::BayDrive;
using testing::kMiB;

constexpr int kQuick = 0;

struct Limit {
    const char* what;
    SimDriveConfig drive;
    std::vector<int> passingModes; // sampling modes that call the drive genuine
    probe::ProbeVerdict verdict;
    std::uint64_t realBytes;
};

SimDriveConfig Fake(std::uint64_t size, std::uint64_t real, Beyond beyond,
                    std::uint64_t cacheBytes = 0) {
    SimDriveConfig d = BayDrive("E:", size);
    d.real = real;
    d.beyond = beyond;
    d.cacheSectors = static_cast<std::uint32_t>(cacheBytes / 512);
    return d;
}

TEST(SampleLimits, FakesThatPassASamplingModeAndThatTheProbeFinds) {
    const Limit limits[] = {
        // 15,625,000 sectors: no multiple of either step, so no block lands on another.
        {"a wrap whose real size is no multiple of the step",
         Fake(16'000'000'000, 8'000'000'000, Beyond::Wrap),
         {kQuick, kFullTestMode},
         probe::ProbeVerdict::WrapAround,
         8'000'000'000},
        // The Quick Test's last block of a "16 GB" drive lies at 14.875 GiB.
        {"losses past the last block",
         Fake(16'000'000'000, 15'900'000'256, Beyond::Drop),
         {kQuick},
         probe::ProbeVerdict::Limbo,
         15'900'000'256},
        // 119 blocks of 2 KiB a pass: a 1 MiB cache holds every one of them until it is read.
        {"a cache larger than what the mode writes",
         Fake(16'000'000'000, 1024 * kMiB, Beyond::Drop, 1 * kMiB),
         {kQuick},
         probe::ProbeVerdict::Limbo,
         1024 * kMiB},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.what);
        for (int mode : l.passingModes) {
            testing::TestRunFixture run({l.drive});
            EXPECT_EQ(run.Run("E:", mode), SizeTestOutcome::Genuine) << "mode " << mode;
            ASSERT_FALSE(run.BoxTexts().empty());
            EXPECT_EQ(run.BoxTexts().back(), kGenuineVerdict);
        }
        // The probe runs on this thread alone: ThreadSanitizer has nothing to check in it, and
        // its flushes of a gigabyte take minutes there and in the other sampled builds, which
        // check the probe on the small cases of its table. The native build runs it.
        if (testing::kThreadSanitizer || !testing::RunWholeSuites())
            continue;
        os::sim::SimDriveBay bay({l.drive});
        auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
        ASSERT_TRUE(volume);
        const probe::ProbeResult r = probe::RunProbe(*volume, l.drive.size, 512, {});
        EXPECT_EQ(r.verdict, l.verdict) << r.detail;
        EXPECT_EQ(r.realBytes, l.realBytes);
    }
}

} // namespace
} // namespace corvane
