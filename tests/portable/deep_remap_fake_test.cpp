// Why the deep test exists: a "2 TB" drive that keeps the last 32 GiB written, wherever they
// were written, passes the Quick Test, the Full Test and the probe, which all write far less
// than 32 GiB; the deep test finds it once it has written a little more than what it keeps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "deep/deep_engine.h"
#include "hosts/cli/cli_drive.h"
#include "hosts/cli/cli_test_run.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_system.h"
#include "probe/probe_engine.h"
#include "support/pattern_deep_blocks.h"
#include "support/sanitizers.h"
#include "support/test_depth.h"

namespace corvane {
namespace {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// The drive at the scale of the one sold: "2 TB" keeping 32 GiB. The builds that run a sample
// of the exhaustive suites (sanitizers, Windows under its emulator, where each block costs five
// to fifteen times as much) take it at a sixteenth, "125 GB" keeping 2 GiB: the Full Test still
// writes a block every MiB, far less than the drive keeps, and the deep test still finds it just
// past what it keeps.
struct Scale {
    std::uint64_t size;
    std::uint64_t kept;
};
const Scale kScale = testing::RunWholeSuites() ? Scale{2'000'000'000'000ull, 32 * kGiB}
                                               : Scale{125'000'000'000ull, 2 * kGiB};

// How far past what the drive keeps the deep test's samples find the first loss.
const std::uint64_t kFoundWithin = kScale.kept / 16;

os::sim::SimDriveConfig RemappingFake() {
    os::sim::SimDriveConfig d;
    d.name = "E:";
    d.vendor = "Generic";
    d.product = "Remap Disk";
    d.size = kScale.size;
    d.remap = kScale.kept;
    d.content = os::sim::Content::Zeros;
    return d;
}

cli::DriveReport RunMode(TestMode mode) {
    os::Platform platform;
    platform.system = std::make_unique<os::sim::SimSystem>();
    platform.drives = std::make_unique<os::sim::SimDriveBay>(
        std::vector<os::sim::SimDriveConfig>{RemappingFake()});
    std::FILE* out = std::tmpfile();
    cli::CliConsole console(out, cli::StatusLine::Off, false);
    cli::TestRunOptions options;
    options.mode = mode;
    options.closingLines = false;
    const std::atomic<bool> interrupted{false};
    const auto reports =
        cli::RunDriveTests(platform, console, {cli::IdentifyDrive(*platform.drives, nullptr, "E:")},
                           options, interrupted);
    std::fclose(out);
    return reports.at(0);
}

TEST(RemappingFake, PassesTheQuickAndFullTestsAndTheProbe) {
    if (testing::kThreadSanitizer)
        GTEST_SKIP() << "the Full Test moves a block every MiB of the drive; run by the native "
                        "and AddressSanitizer builds";
    for (const TestMode mode : {TestMode::Quick, TestMode::Full}) {
        const cli::DriveReport r = RunMode(mode);
        std::printf("  %s Test: %s, %llu blocks written\n",
                    mode == TestMode::Quick ? "Quick" : "Full", cli::VerdictName(r.verdict()),
                    static_cast<unsigned long long>(r.blocksWritten));
        EXPECT_EQ(r.verdict(), cli::Verdict::Genuine) << TestModeName(mode);
    }
    os::sim::SimDriveBay bay({RemappingFake()});
    auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
    ASSERT_TRUE(volume);
    const probe::ProbeResult p = probe::RunProbe(*volume, kScale.size, 512, probe::ProbeOptions{});
    std::printf("  probe: %s, %llu blocks written\n", probe::ProbeVerdictName(p.verdict),
                static_cast<unsigned long long>(p.blocksWritten));
    EXPECT_EQ(p.verdict, probe::ProbeVerdict::Genuine);
}

TEST(RemappingFake, IsFoundByTheDeepTestAfterAboutWhatItKeeps) {
    if (testing::kThreadSanitizer)
        GTEST_SKIP() << "writes all the drive keeps; run by the native and AddressSanitizer "
                        "builds";
    os::sim::SimDriveBay bay({RemappingFake()});
    auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
    ASSERT_TRUE(volume);
    const testing::PatternDeepBlocks blocks;
    deep::DeepOptions options;
    options.sampleShare = 1e9; // samples bounded by their count, not by the machine's load
    options.stopAtFirst = true;
    const deep::DeepResult r = deep::RunDeep(*volume, kScale.size, 512, blocks, options);
    ASSERT_TRUE(r.firstLoss);
    std::printf("  deep --stop-at-first: %s after writing %.2f GiB (%llu samples read)\n",
                deep::DeepVerdictName(r.verdict),
                static_cast<double>(r.firstLoss->writtenBytes) / kGiB,
                static_cast<unsigned long long>(r.samplesRead));
    EXPECT_EQ(r.verdict, deep::DeepVerdict::LosesData);
    EXPECT_GE(r.firstLoss->writtenBytes, kScale.kept);
    EXPECT_LE(r.firstLoss->writtenBytes, kScale.kept + kFoundWithin);
    EXPECT_LE(r.blocksWritten * deep::kDeepBlockBytes, kScale.kept + kFoundWithin + (8u << 20));
}

} // namespace
} // namespace corvane
