// The speed test on simulated drives paced on the bay's clock: drives just above and just below
// each class's published minimums are judged as meeting and falling short of it, stalls are
// found where the drive stalled and for as long, and a drive that drops to a crawl past a point
// is caught within one window of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/cli/cli_report.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_clock.h"
#include "speed/speed_classes.h"
#include "speed/speed_engine.h"
#include "support/sanitizers.h"

namespace corvane::speed {
namespace {

using os::sim::SimDriveBay;
using os::sim::SimDriveConfig;
using std::chrono::nanoseconds;

constexpr std::uint64_t MiB = 1 << 20, MB = 1'000'000;
constexpr std::uint64_t kWindow = 4 * MiB;

// The speed test's many runs over a paced drive move gigabytes through the bay, on one thread.
constexpr const char* kOneThread =
    "the speed test runs on its caller's thread alone: nothing here for ThreadSanitizer to "
    "check; the native and AddressSanitizer builds run it";

// The minimums the SD Association publishes, written out here on their own so that a wrong
// figure in the program's table shows.
struct Published {
    const char* name;
    double writeMBs;
    double readIops;
    double writeIops;
};
constexpr Published kPublished[] = {
    {"C2", 2, 0, 0},        {"C4", 4, 0, 0},   {"C6", 6, 0, 0},   {"C10", 10, 0, 0},
    {"U1", 10, 0, 0},       {"U3", 30, 0, 0},  {"V6", 6, 0, 0},   {"V10", 10, 0, 0},
    {"V30", 30, 0, 0},      {"V60", 60, 0, 0}, {"V90", 90, 0, 0}, {"A1", 10, 1500, 500},
    {"A2", 10, 4000, 2000},
};

// A drive of 1 GB whose sequential writes go at writeMBs and whose random 4 KiB reads and
// writes take what makes them readIops and writeIops, timed on the bay's clock.
SimDriveConfig Paced(double writeMBs, double readIops, double writeIops) {
    SimDriveConfig d;
    d.name = "E:";
    d.size = 1000 * MB;
    d.paceOnClock = true;
    d.writePace.rate = static_cast<std::uint64_t>(writeMBs * MB);
    d.readPace.rate = 200 * MB;
    const auto latency = [](double iops, std::uint64_t rate) {
        const double seconds = 1 / iops - 4096.0 / static_cast<double>(rate);
        return nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
    };
    d.readPace.randomLatency = latency(readIops, d.readPace.rate);
    d.writePace.randomLatency = latency(writeIops, d.writePace.rate);
    return d;
}

struct Measured {
    SpeedResult result;
    std::vector<std::uint64_t> writeStalls;
    std::vector<std::uint64_t> readStalls;
};

// maxRandomOps: the most random transfers each way, for a drive whose transfers take no time.
Measured Measure(const SimDriveConfig& drive,
                 std::uint64_t maxRandomOps = SpeedOptions{}.maxRandomOps) {
    SimDriveBay bay({drive});
    auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
    EXPECT_NE(volume, nullptr);
    if (!volume)
        return {};
    SpeedOptions options;
    options.randomSeconds = 2;
    options.maxRandomOps = maxRandomOps;
    const os::sim::SimClock clock;
    Measured run;
    run.result = RunSpeed(*volume, drive.size, drive.sector, clock, options);
    run.writeStalls = bay.Drive("E:")->Stalls(true);
    run.readStalls = bay.Drive("E:")->Stalls(false);
    return run;
}

TEST(SpeedTable, JustAboveAndJustBelowEveryClassIsJudgedByItsPublishedMinimums) {
    if (testing::kThreadSanitizer)
        GTEST_SKIP() << kOneThread;
    struct Case {
        std::string name;
        double writeMBs, readIops, writeIops;
    };
    std::vector<Case> cases;
    // Each sequential minimum from 2% above and 2% below, with random figures above every
    // class; then each random minimum the same way, with the rest above.
    // A slow drive's random writes cannot outrun its rate: 4 KiB at 2 MB/s take 2 ms.
    for (const double mbs : {2.0, 4.0, 6.0, 10.0, 30.0, 60.0, 90.0})
        for (const double by : {1.02, 0.98})
            cases.push_back({"write " + std::to_string(mbs * by) + " MB/s", mbs * by, 5000,
                             std::min(3000.0, 0.9 * mbs * by * MB / 4096)});
    for (const double iops : {1500.0, 4000.0})
        for (const double by : {1.02, 0.98})
            cases.push_back({"read " + std::to_string(iops * by) + " IOPS", 40, iops * by, 3000});
    for (const double iops : {500.0, 2000.0})
        for (const double by : {1.02, 0.98})
            cases.push_back({"write " + std::to_string(iops * by) + " IOPS", 40, 5000, iops * by});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpeedResult r = Measure(Paced(c.writeMBs, c.readIops, c.writeIops)).result;
        ASSERT_EQ(r.verdict, SpeedVerdict::Measured) << r.detail;
        // The clock is the drive's own: the figures are its pace, to rounding, but for the
        // random latency of a window's first transfer, which jumps there (2 ms of a window's
        // 105 ms at 500 IOPS and 40 MB/s).
        EXPECT_NEAR(r.write.median / MB, c.writeMBs, c.writeMBs * 0.025);
        EXPECT_NEAR(r.write.percentile5 / MB, c.writeMBs, c.writeMBs * 0.025);
        EXPECT_NEAR(r.read.Iops(), c.readIops, c.readIops * 0.002);
        EXPECT_NEAR(r.write.Iops(), c.writeIops, c.writeIops * 0.002);
        EXPECT_EQ(r.randomBytes, 4096U);
        ASSERT_EQ(SpeedClasses().size(), std::size(kPublished));
        for (const Published& p : kPublished) {
            const SpeedClass* cls = FindSpeedClass(p.name);
            ASSERT_NE(cls, nullptr) << p.name;
            const bool meets =
                c.writeMBs >= p.writeMBs && c.readIops >= p.readIops && c.writeIops >= p.writeIops;
            const ClassJudgement j = Judge(*cls, r);
            EXPECT_EQ(j.meets, meets) << p.name << ": " << j.shortfall;
            EXPECT_EQ(j.shortfall.empty(), meets) << p.name;
            EXPECT_EQ(j.shortfall.find("sequential write") != std::string::npos,
                      c.writeMBs < p.writeMBs)
                << p.name;
            EXPECT_EQ(j.shortfall.find("random read") != std::string::npos, c.readIops < p.readIops)
                << p.name;
            EXPECT_EQ(j.shortfall.find("random write") != std::string::npos,
                      c.writeIops < p.writeIops)
                << p.name;
            // Held against a label of that class alone, the drive lives up to it or is a fake.
            const cli::Verdict v = cli::VerdictOf(r, {cls});
            EXPECT_EQ(v, meets ? cli::Verdict::Genuine : cli::Verdict::Fake) << p.name;
        }
    }
}

TEST(SpeedTable, StallsAreFoundWithTheirLengthAndWhere) {
    SimDriveConfig d = Paced(20, 3000, 1000);
    d.writePace.stallEvery = 100 * MiB;
    d.writePace.stallTime = std::chrono::milliseconds(700);
    d.readPace.stallEvery = 100 * MiB;
    d.readPace.stallTime = std::chrono::milliseconds(1500);
    const Measured run = Measure(d);
    const SpeedResult& r = run.result;
    ASSERT_EQ(r.verdict, SpeedVerdict::Measured) << r.detail;
    ASSERT_FALSE(run.writeStalls.empty());
    ASSERT_FALSE(run.readStalls.empty());
    struct Direction {
        const char* name;
        const DirectionFigures& figures;
        const std::vector<std::uint64_t>& stalls;
        double stall;
        double rate;
    };
    for (const Direction& f : {Direction{"write", r.write, run.writeStalls, 0.7, 20.0 * MB},
                               Direction{"read", r.read, run.readStalls, 1.5, 200.0 * MB}}) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(f.figures.longest);
        // The stall and the transfer's own bytes, no more.
        const double own = f.figures.longest->bytes / f.rate;
        EXPECT_GE(f.figures.longest->seconds, f.stall);
        EXPECT_LE(f.figures.longest->seconds, f.stall + own + 0.001);
        EXPECT_NE(std::find(f.stalls.begin(), f.stalls.end(), f.figures.longest->offset),
                  f.stalls.end())
            << "longest at " << f.figures.longest->offset;
    }
    // A stall costs a window, not the drive's class: the median and the 5th percentile stay.
    EXPECT_NEAR(r.write.median / MB, 20, 0.1);
    EXPECT_LT(r.write.minimum, r.write.percentile5);
}

TEST(SpeedTable, TheSlowDownPointIsNamedWithinOneWindow) {
    if (testing::kThreadSanitizer)
        GTEST_SKIP() << kOneThread;
    struct Case {
        const char* name;
        bool write;
        bool byPosition;
        std::uint64_t point;
    };
    const Case cases[] = {
        {"writes crawl past 600 MB of the drive", true, true, 600 * MB},
        {"writes crawl once 150 MiB were written", true, false, 150 * MiB},
        {"reads crawl past 333 MB of the drive", false, true, 333 * MB},
        {"reads crawl once 200 MiB were read", false, false, 200 * MiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDriveConfig d = Paced(20, 3000, 1000);
        fake::PaceModel& pace = c.write ? d.writePace : d.readPace;
        pace.slowRate = pace.rate / 10;
        (c.byPosition ? pace.slowFrom : pace.slowAfter) = c.point;
        const SpeedResult r = Measure(d).result;
        ASSERT_EQ(r.verdict, SpeedVerdict::Measured) << r.detail;
        const DirectionFigures& slowed = c.write ? r.write : r.read;
        const DirectionFigures& other = c.write ? r.read : r.write;
        ASSERT_TRUE(slowed.slowDown);
        EXPECT_FALSE(other.slowDown);
        const auto rate = static_cast<double>(pace.rate);
        const auto slowRate = static_cast<double>(pace.slowRate);
        EXPECT_NEAR(slowed.slowDown->rateBefore, rate, rate * 0.02);
        EXPECT_NEAR(slowed.slowDown->rateAfter, slowRate, slowRate * 0.02);
        const std::uint64_t named =
            c.byPosition ? slowed.slowDown->offset : slowed.slowDown->movedBefore;
        EXPECT_LE(named > c.point ? named - c.point : c.point - named, kWindow)
            << "named " << named;
    }
}

TEST(SpeedTable, ADriveTooSmallForItsWindowsIsRefusedUntouched) {
    SimDriveConfig d = Paced(20, 3000, 1000);
    d.size = 64 * kWindow - 512;
    const Measured run = Measure(d);
    EXPECT_EQ(run.result.verdict, SpeedVerdict::Refused);
    EXPECT_NE(run.result.detail.find("64 windows"), std::string::npos) << run.result.detail;
}

// A drive that takes no time the clock sees (here one with no pace; in life a device kept in
// memory) is no measurement: no class is judged on it, so no label is claimed, and the run is
// not tested rather than genuine.
TEST(SpeedTable, ADriveFasterThanAnyDriveIsNotMeasured) {
    if (testing::kThreadSanitizer)
        GTEST_SKIP() << kOneThread;
    SimDriveConfig d;
    d.name = "E:";
    d.size = 1000 * MB;
    d.paceOnClock = true;
    // Its random parts end at their count, not their time: a few thousand show it as well as
    // the million a real run allows.
    const Measured run = Measure(d, 4096);
    EXPECT_EQ(run.result.verdict, SpeedVerdict::Unmeasurable);
    EXPECT_NE(run.result.detail.find("faster than any drive can"), std::string::npos)
        << run.result.detail;
    EXPECT_EQ(cli::VerdictOf(run.result, {FindSpeedClass("C2")}), cli::Verdict::NotTested);
}

} // namespace
} // namespace corvane::speed
