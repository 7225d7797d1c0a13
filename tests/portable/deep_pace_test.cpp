// The deep test measures the drive as it goes: on drives paced on the bay's clock, each
// hundredth's rate in both passes, the longest transfer where the drive stalled, the slow-down
// named at its hundredth (and a stall among fast parts not taken for one), and the sequential
// write classes judged on what the write pass measured.
#include <gtest/gtest.h>

#include <algorithm>

#include "deep/deep_engine.h"
#include "hosts/cli/cli_deep_pace.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_clock.h"
#include "support/pattern_deep_blocks.h"

namespace corvane::deep {
namespace {

using os::sim::SimDriveBay;
using os::sim::SimDriveConfig;

constexpr std::uint64_t MiB = 1 << 20, MB = 1'000'000;

struct Paced {
    DeepResult result;
    std::vector<std::uint64_t> writeStalls;
};

Paced RunPaced(const SimDriveConfig& drive) {
    SimDriveBay bay({drive});
    auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
    EXPECT_TRUE(volume);
    if (!volume)
        return {};
    const testing::PatternDeepBlocks blocks;
    const os::sim::SimClock clock;
    DeepOptions options;
    options.clock = &clock;
    Paced paced;
    paced.result = RunDeep(*volume, drive.size, drive.sector, blocks, options);
    paced.writeStalls = bay.Drive("E:")->Stalls(true);
    return paced;
}

SimDriveConfig Drive() {
    SimDriveConfig d;
    d.name = "E:";
    d.size = 1000 * MB;
    d.paceOnClock = true;
    d.writePace.rate = 20 * MB;
    d.readPace.rate = 80 * MB;
    return d;
}

TEST(DeepPace, EachHundredthInBothPassesWithTheSlowDownAndTheStall) {
    SimDriveConfig d = Drive();
    d.writePace.slowFrom = 600 * MB;
    d.writePace.slowRate = 3 * MB;
    // One stall among the fast hundredths, one among the slow ones; longer than any transfer
    // takes without one (8 MiB at 3 MB/s), whatever sizes the write pass issued around it.
    d.writePace.stallEvery = 300 * MiB;
    d.writePace.stallTime = std::chrono::seconds(5);
    const Paced p = RunPaced(d);
    const DeepResult& r = p.result;
    ASSERT_EQ(r.verdict, DeepVerdict::Genuine) << r.detail;
    const std::vector<std::optional<double>> write = r.writePace.Rates();
    const std::vector<std::optional<double>> verify = r.verifyPace.Rates();
    ASSERT_EQ(write.size(), 100U);
    int stalled = 0;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(write[i] && verify[i]) << i;
        EXPECT_NEAR(*verify[i], 80.0 * MB, 0.001 * MB) << i;
        const double pace = i < 60 ? 20.0 * MB : 3.0 * MB;
        // A hundredth holding a stall is slower than its pace, never faster.
        EXPECT_LE(*write[i], pace * 1.0001) << i;
        if (*write[i] < pace * 0.99)
            ++stalled;
    }
    EXPECT_EQ(stalled, static_cast<int>(p.writeStalls.size()));
    ASSERT_EQ(p.writeStalls.size(), 3U);
    EXPECT_EQ(r.writePace.SlowDownPart(), std::optional<int>(60));
    EXPECT_FALSE(r.verifyPace.SlowDownPart());
    // The longest write holds a stall: its bytes at the pace of where it was, and 5 s.
    const std::optional<PaceTransfer> longest = r.writePace.Longest();
    ASSERT_TRUE(longest);
    const double paceThere = longest->offset < 600 * MB ? 20.0 * MB : 3.0 * MB;
    EXPECT_NEAR(longest->seconds, 5.0 + static_cast<double>(longest->bytes) / paceThere, 1e-6);
    EXPECT_NE(std::find(p.writeStalls.begin(), p.writeStalls.end(), longest->offset),
              p.writeStalls.end());
    ASSERT_TRUE(r.writePace.Slowest());
    EXPECT_GE(r.writePace.Slowest()->first, 60);

    // The classes are judged on the slow part: C2 met, C4 and faster not.
    const nlohmann::json pace = cli::DeepPaceJson(r);
    ASSERT_EQ(pace["classes"].size(), 11U);
    for (const auto& c : pace["classes"])
        EXPECT_EQ(c["meets"].get<bool>(), c["class"] == "C2") << c.dump();
    EXPECT_EQ(pace["write"]["slow_down"]["position_bytes"], 600 * MB);
    const std::string text = cli::DeepPaceText(r);
    EXPECT_NE(text.find("Write pass slows down: from 20.00 MB/s to 3.00 MB/s from 60% of the drive "
                        "(byte 600000000)"),
              std::string::npos)
        << text;
}

TEST(DeepPace, AStallAmongFastPartsIsNoSlowDown) {
    SimDriveConfig d = Drive();
    d.writePace.stallEvery = 450 * MiB;
    d.writePace.stallTime = std::chrono::seconds(2);
    const DeepResult r = RunPaced(d).result;
    ASSERT_EQ(r.verdict, DeepVerdict::Genuine) << r.detail;
    EXPECT_FALSE(r.writePace.SlowDownPart());
    ASSERT_TRUE(r.writePace.Longest());
    EXPECT_GE(r.writePace.Longest()->seconds, 2.0);
    EXPECT_LT(r.writePace.Slowest()->second, 10.0 * MB);
}

} // namespace
} // namespace corvane::deep
