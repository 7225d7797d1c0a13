// The deep test on simulated drives: genuine drives pass, every loss is found, a drive whose only
// faults are the read and write errors it reports is faulty and never a fake, a remapping fake is
// found after about as many bytes as it keeps, and a run stopped and resumed ends as one that ran
// through.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/aligned_buffer.h"
#include "deep/deep_engine.h"
#include "deep/deep_state.h"
#include "deep/deep_transfer_size.h"
#include "drives/drive_queries.h"
#include "hosts/cli/cli_report.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_clock.h"
#include "support/pattern_deep_blocks.h"
#include "support/sanitizers.h"

namespace corvane::deep {
namespace {

using os::sim::Beyond;
using os::sim::Content;
using os::sim::SectorRange;
using os::sim::SimDriveBay;
using os::sim::SimDriveConfig;
using testing::PatternDeepBlocks;

constexpr std::uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
constexpr std::uint64_t GB = 1000ULL * 1000 * 1000, TB = 1000 * GB;
constexpr std::uint64_t kBlock = kDeepBlockBytes;

probe::ProbeSecret FixedSecret() {
    probe::ProbeSecret s;
    for (std::size_t i = 0; i < s.tagKey.size(); ++i) {
        s.tagKey[i] = static_cast<std::uint8_t>(i * 7 + 1);
        s.positionKey[i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    for (std::size_t i = 0; i < s.streamKey.size(); ++i) {
        s.streamKey[i] = static_cast<std::uint8_t>(i * 3 + 2);
        s.runId[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    return s;
}

SimDriveConfig Drive(std::uint64_t size, std::uint32_t sector = 512) {
    SimDriveConfig d;
    d.name = "E:";
    d.size = size;
    d.sector = sector;
    return d;
}

struct Case {
    const char* name;
    SimDriveConfig drive;
    DeepVerdict verdict = DeepVerdict::Genuine;
    // The verdict as the report gives it and the exit code (docs/deep.md, faults and verdicts).
    cli::Verdict overall = cli::Verdict::Genuine;
    int exitCode = 0;
    // Keyed blocks, or the stand-in pattern where a case moves too many bytes for the cipher.
    bool keyed = true;
    bool stopAtFirst = false;
    // The bad blocks the verify pass must report, exactly (when the pass runs whole).
    std::vector<BlockRange> ranges = {};
    // Where the first loss must be seen: the bytes written by then, from and to.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> lossWithin = std::nullopt;
    // Moves tens of gigabytes: skipped under ThreadSanitizer (support/sanitizers.h).
    bool heavy = false;
    // The samples' share of the time: a cost bound that a loaded machine (a read descheduled
    // for milliseconds) would exhaust at random. By default here only their count per transfer
    // bounds them, so where the loss shows depends on the sampling alone.
    double sampleShare = 1e9;
};

Case Genuine(const char* name, SimDriveConfig d, bool keyed = true) {
    Case c{name, std::move(d)};
    c.keyed = keyed;
    return c;
}

Case Fake(const char* name, SimDriveConfig d, bool keyed = true) {
    Case c{name, std::move(d), DeepVerdict::LosesData, cli::Verdict::Fake, 1};
    c.keyed = keyed;
    return c;
}

Case Faulty(const char* name, SimDriveConfig d, bool keyed = true) {
    Case c{name, std::move(d), DeepVerdict::IoErrors, cli::Verdict::Faulty, 1};
    c.keyed = keyed;
    return c;
}

Case Remap(const char* name, std::uint64_t size, std::uint64_t keep) {
    Case c = Fake(name, Drive(size), false);
    c.drive.remap = keep;
    c.drive.content = Content::Zeros;
    // Only the blocks written before the last `keep` bytes are lost. The sectors past the last
    // block are written last: they push the start of the next block kept out, which then
    // reads as neither blank nor whole.
    const std::uint64_t lost = size / kBlock - keep / kBlock;
    c.ranges = {BlockRange{0, lost, DeepClass::Lost}};
    if (size % kBlock != 0)
        c.ranges.push_back(BlockRange{lost, 1, DeepClass::Foreign});
    c.lossWithin = std::pair{keep, keep + keep / 4};
    return c;
}

std::vector<Case> Table() {
    std::vector<Case> cases;
    cases.push_back(Genuine("genuine 1 GB", Drive(1 * GB), false));
    {
        Case c = Genuine("genuine 16 GB, 4096-byte sectors", Drive(16 * GB, 4096), false);
        c.heavy = true;
        cases.push_back(c);
    }
    cases.push_back(Genuine("genuine 48 MiB, keyed blocks", Drive(48 * MiB)));
    {
        SimDriveConfig d = Drive(96 * MiB);
        d.writePace.rate = 800'000'000;
        d.writePace.slowAfter = 32 * MiB;
        d.writePace.slowRate = 200'000'000;
        cases.push_back(Genuine("genuine 96 MiB that slows down past 32 MiB", d, false));
    }
    cases.push_back(Remap("remapping 2 GB keeping 512 MiB", 2 * GB, 512 * MiB));
    cases.push_back(Remap("remapping 1 GB keeping 256 MiB", 1 * GB, 256 * MiB));
    {
        // Sample reads that cost as much as the writes (a slow reader, a busy machine): only
        // the samples owed for the bytes written are read, and they still find it in time.
        Case c = Remap("remapping 1 GB keeping 256 MiB, samples of no time", 1 * GB, 256 * MiB);
        c.sampleShare = 0;
        cases.push_back(c);
    }
    {
        Case c = Fake("wrap at 32 MiB of 128 MiB", Drive(128 * MiB));
        c.drive.real = 32 * MiB;
        c.drive.beyond = Beyond::Wrap;
        // The last 32 MiB written are what the drive holds, at every address modulo 32 MiB.
        c.ranges = {BlockRange{0, 96 * MiB / kBlock, DeepClass::Alias}};
        c.lossWithin = std::pair{32 * MiB, 64 * MiB};
        cases.push_back(c);
    }
    {
        Case c = Fake("chain of 16 MiB in every 32 MiB of 128 MiB", Drive(128 * MiB));
        c.drive.real = 16 * MiB;
        c.drive.period = 32 * MiB;
        c.drive.beyond = Beyond::Drop;
        c.drive.content = Content::Zeros;
        // Each period's stored part holds the last period's blocks; the rest was dropped.
        constexpr std::uint64_t kHalf = 16 * MiB / kBlock;
        for (std::uint64_t at = 0; at < 8 * kHalf; at += 2 * kHalf) {
            if (at + 2 * kHalf < 8 * kHalf)
                c.ranges.push_back(BlockRange{at, kHalf, DeepClass::Alias});
            c.ranges.push_back(BlockRange{at + kHalf, kHalf, DeepClass::Lost});
        }
        c.lossWithin = std::pair{16 * MiB, 40 * MiB};
        cases.push_back(c);
    }
    // A worn drive: what a block whose write failed reads back is the drive's old content
    // (random, blank, or what it held before), never a loss of this run's data.
    for (const Content content : {Content::Random, Content::Zeros}) {
        Case c = Faulty(content == Content::Random
                            ? "101 unwritable sectors in the middle of 512 MiB"
                            : "101 unwritable sectors in the middle of 512 MiB, blank before",
                        Drive(512 * MiB), false);
        c.drive.content = content;
        c.drive.writeErrors = {SectorRange{256 * MiB / 512, 256 * MiB / 512 + 100}};
        // Sectors 524288 to 524388: blocks 65536 to 65548, the last one cut.
        c.ranges = {BlockRange{256 * MiB / kBlock, 13, DeepClass::WriteError}};
        // Seen when the write fails, as soon as it is written.
        c.lossWithin = std::pair{256 * MiB, 256 * MiB};
        cases.push_back(c);
    }
    {
        Case c =
            Faulty("unreadable and unwritable ranges in the middle of 64 MiB", Drive(64 * MiB));
        c.drive.readErrors = {SectorRange{20 * MiB / 512, 21 * MiB / 512 - 1}};
        c.drive.writeErrors = {SectorRange{40 * MiB / 512, (40 * MiB + 64 * KiB) / 512 - 1}};
        c.ranges = {BlockRange{20 * MiB / kBlock, 256, DeepClass::IoError},
                    BlockRange{40 * MiB / kBlock, 16, DeepClass::WriteError}};
        // A sample finds the unreadable range, or the unwritable one fails, first.
        c.lossWithin = std::pair{20 * MiB, 48 * MiB};
        cases.push_back(c);
    }
    {
        Case c = Faulty("unreadable range only", Drive(32 * MiB));
        c.drive.readErrors = {SectorRange{8 * MiB / 512, 8 * MiB / 512 + 7}};
        c.ranges = {BlockRange{8 * MiB / kBlock, 1, DeepClass::IoError}};
        cases.push_back(c);
    }
    {
        // Sectors 1 to 8 reach into blocks 0 and 1; one more unreadable block right after them:
        // a write error stays a write error where its block cannot be read either.
        Case c =
            Faulty("unwritable and unreadable sectors across the first blocks", Drive(16 * MiB));
        c.drive.writeErrors = {SectorRange{1, 8}};
        c.drive.readErrors = {SectorRange{0, 23}};
        c.ranges = {BlockRange{0, 2, DeepClass::WriteError}, BlockRange{2, 1, DeepClass::IoError}};
        c.lossWithin = std::pair{0, 0};
        cases.push_back(c);
    }
    {
        // Past its real capacity every write and read fails: it tells its user so, and keeps
        // what it took in its place.
        Case c = Faulty("errors past 24 MiB of 32 MiB", Drive(32 * MiB));
        c.drive.real = 24 * MiB;
        c.drive.beyond = Beyond::Error;
        c.ranges = {BlockRange{24 * MiB / kBlock, 8 * MiB / kBlock, DeepClass::WriteError}};
        c.lossWithin = std::pair{24 * MiB, 24 * MiB};
        cases.push_back(c);
    }
    {
        // Writes past 24 MiB are taken and dropped, and reads there fail: data taken and not
        // given back, though only I/O errors show.
        Case c =
            Faulty("writes taken and dropped past 24 MiB of 32 MiB, reads fail", Drive(32 * MiB));
        c.drive.real = 24 * MiB;
        c.drive.beyond = Beyond::ReadError;
        c.ranges = {BlockRange{24 * MiB / kBlock, 8 * MiB / kBlock, DeepClass::IoError}};
        cases.push_back(c);
    }
    {
        Case c = Fake("limbo past 48 MiB of 64 MiB, stop at first", Drive(64 * MiB));
        c.drive.real = 48 * MiB;
        c.drive.beyond = Beyond::Drop;
        c.stopAtFirst = true;
        c.lossWithin = std::pair{48 * MiB, 64 * MiB};
        cases.push_back(c);
    }
    return cases;
}

class DeepTable : public ::testing::TestWithParam<Case> {};

TEST_P(DeepTable, FindsEveryLoss) {
    const Case& c = GetParam();
    if (c.heavy && testing::kThreadSanitizer)
        GTEST_SKIP() << "moves tens of gigabytes; run by the native and AddressSanitizer builds";
    SimDriveBay bay({c.drive});
    auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
    ASSERT_TRUE(volume);
    const KeyedDeepBlocks keyed(FixedSecret());
    const PatternDeepBlocks pattern;
    const IDeepBlocks& blocks = c.keyed ? static_cast<const IDeepBlocks&>(keyed) : pattern;
    DeepOptions options;
    options.stopAtFirst = c.stopAtFirst;
    options.sampleShare = c.sampleShare;
    const DeepResult r = RunDeep(*volume, c.drive.size, c.drive.sector, blocks, options);
    std::printf("  %-58s %-10s written %9.2f GiB  samples %6llu  verified %9llu  first loss at "
                "%s  %.2f s\n",
                c.name, DeepVerdictName(r.verdict),
                static_cast<double>(r.blocksWritten * kBlock) / GiB,
                static_cast<unsigned long long>(r.samplesRead),
                static_cast<unsigned long long>(r.blocksVerified),
                r.firstLoss ? std::to_string(r.firstLoss->writtenBytes).c_str() : "-", r.seconds);
    EXPECT_EQ(r.verdict, c.verdict) << r.detail;
    EXPECT_EQ(cli::VerdictOf(r), c.overall);
    EXPECT_EQ(cli::ExitCodeOf(r), c.exitCode);
    EXPECT_EQ(r.blocks, c.drive.size / kBlock);
    if (c.lossWithin) {
        ASSERT_TRUE(r.firstLoss);
        EXPECT_GE(r.firstLoss->writtenBytes, c.lossWithin->first);
        EXPECT_LE(r.firstLoss->writtenBytes, c.lossWithin->second);
    }
    if (c.verdict == DeepVerdict::Genuine) {
        EXPECT_FALSE(r.firstLoss);
        EXPECT_EQ(r.tally.GoodPrefix(), r.blocks);
    }
    if (c.stopAtFirst) {
        EXPECT_TRUE(r.stoppedAtFirst);
        // It ended soon after the loss: nothing like the whole drive was written.
        EXPECT_LE(r.blocksWritten * kBlock, c.lossWithin->second + TransferSizer::kMaxBytes);
        return;
    }
    EXPECT_EQ(r.blocksWritten, r.blocks);
    EXPECT_EQ(r.blocksVerified, r.blocks);
    EXPECT_EQ(r.tally.Ranges(), c.ranges);
    const std::uint64_t firstBad = c.ranges.empty() ? r.blocks : c.ranges.front().first;
    EXPECT_EQ(r.tally.GoodPrefix(), firstBad);
}

// A case shows as its name where a test names its parameter.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char* p = info.param.name; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Drives, DeepTable, ::testing::ValuesIn(Table()), CaseName);

// Runs the deep test on the drive, stopping it from another thread once the pass reaches
// stopAt of its blocks; each stop goes through the state text as the terminal keeps it.
DeepResult RunStoppedAndResumed(const SimDriveConfig& drive,
                                std::vector<std::pair<DeepPass, double>> stops) {
    SimDriveBay bay({drive});
    const KeyedDeepBlocks blocks(FixedSecret());
    std::optional<DeepResult> last;
    for (std::size_t session = 0; session <= stops.size(); ++session) {
        auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
        EXPECT_TRUE(volume);
        std::atomic<bool> reached{false};
        std::atomic<bool> stop{false};
        DeepOptions options;
        options.transferBytes = 1 << 20;
        options.stopRequested = [&stop] { return stop.load(); };
        if (session < stops.size()) {
            const auto [pass, share] = stops[session];
            options.progress = [&, pass = pass, share = share](const DeepProgress& p) {
                const std::uint64_t done =
                    pass == DeepPass::Write ? p.blocksWritten : p.blocksVerified;
                if (p.pass == pass &&
                    done >= static_cast<std::uint64_t>(share * static_cast<double>(p.blocks)))
                    reached = true;
                // The run goes on only once the stop was asked for, as a run that is being
                // interrupted would.
                while (reached && !stop)
                    std::this_thread::yield();
            };
        }
        std::thread interrupter([&] {
            if (session == stops.size())
                return;
            while (!reached)
                std::this_thread::yield();
            stop = true;
        });
        DeepResult r =
            RunDeep(*volume, drive.size, drive.sector, blocks, options, last ? &*last : nullptr);
        interrupter.join();
        if (session == stops.size())
            return r;
        EXPECT_EQ(r.verdict, DeepVerdict::Stopped);
        EXPECT_EQ(r.pass, stops[session].first);
        DeepRunState state{DeepDrive{"E:", "v", "p", "r", drive.size, drive.sector}, FixedSecret(),
                           r};
        std::string why;
        const std::optional<DeepRunState> back = ParseDeepState(DeepStateText(state), why);
        EXPECT_TRUE(back) << why;
        if (!back)
            return r;
        EXPECT_EQ(back->drive, state.drive);
        EXPECT_EQ(back->secret.tagKey, state.secret.tagKey);
        last = back->result;
    }
    return *last;
}

// Stopped in the write pass and again in the verify pass, then resumed each time, the run ends
// with the verdict, counts and ranges of a run that was never stopped.
TEST(DeepRun, StoppedAndResumedEndsAsARunThrough) {
    SimDriveConfig drive = Drive(128 * MiB);
    drive.real = 16 * MiB;
    drive.period = 32 * MiB;
    drive.beyond = Beyond::Drop;
    drive.readErrors = {SectorRange{60 * MiB / 512, 60 * MiB / 512 + 15}};
    // Refused writes before the first stop and after it, where the drive drops what it takes:
    // the resumed verify pass must know both. (Where it stores, a block whose write failed reads
    // back as the later block of its period, an alias, as the drive's chain makes it.)
    drive.writeErrors = {SectorRange{24 * MiB / 512, 24 * MiB / 512 + 40},
                         SectorRange{120 * MiB / 512, 120 * MiB / 512 + 7}};
    const DeepResult through = RunStoppedAndResumed(drive, {});
    const DeepResult resumed =
        RunStoppedAndResumed(drive, {{DeepPass::Write, 0.45}, {DeepPass::Verify, 0.3}});
    // Write errors beside lost and aliased blocks: a fake all the same.
    EXPECT_EQ(through.verdict, DeepVerdict::LosesData);
    EXPECT_EQ(cli::VerdictOf(through), cli::Verdict::Fake);
    EXPECT_EQ(resumed.verdict, through.verdict);
    EXPECT_EQ(resumed.blocksWritten, through.blocksWritten);
    EXPECT_EQ(resumed.blocksVerified, through.blocksVerified);
    EXPECT_EQ(resumed.tally.Counts(), through.tally.Counts());
    EXPECT_EQ(resumed.tally.Ranges(), through.tally.Ranges());
    EXPECT_EQ(resumed.tally.GoodPrefix(), through.tally.GoodPrefix());
    EXPECT_TRUE(resumed.firstLoss && through.firstLoss);
    EXPECT_GT(through.tally.Ranges().size(), 4u);
    EXPECT_EQ(through.tally.Count(DeepClass::WriteError), 7u);
    EXPECT_EQ(resumed.failedWrites.Ranges(), through.failedWrites.Ranges());
}

// A drive that refuses every third block's write, in more separate places than the run keeps:
// past the limit the places are merged, gaps included, and the blocks of the gaps that read back
// as written stay good. Every failed write is a write error and the drive is faulty, not a fake.
TEST(DeepRun, WriteErrorsInMorePlacesThanKeptStayWriteErrors) {
    constexpr std::uint64_t kPlaces = FailedWrites::kMaxRanges + 900;
    SimDriveConfig drive = Drive(64 * MiB);
    for (std::uint64_t i = 0; i < kPlaces; ++i)
        drive.writeErrors.push_back(SectorRange{3 * i * 8 + 8, 3 * i * 8 + 15});
    SimDriveBay bay({drive});
    auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
    ASSERT_TRUE(volume);
    const PatternDeepBlocks blocks;
    const DeepResult r = RunDeep(*volume, drive.size, 512, blocks, DeepOptions{});
    EXPECT_EQ(r.verdict, DeepVerdict::IoErrors) << r.detail;
    EXPECT_EQ(cli::VerdictOf(r), cli::Verdict::Faulty);
    EXPECT_EQ(r.writeErrors, kPlaces);
    EXPECT_EQ(r.tally.Count(DeepClass::WriteError), kPlaces);
    EXPECT_EQ(r.tally.Count(DeepClass::Good), r.blocks - kPlaces);
    EXPECT_EQ(r.failedWrites.Ranges().size(), FailedWrites::kMaxRanges);
    EXPECT_EQ(r.tally.Ranges().size() + r.tally.RangesLeftOut(), kPlaces);
    EXPECT_EQ(r.tally.Ranges()[FailedWrites::kMaxRanges - 1],
              (BlockRange{3 * (FailedWrites::kMaxRanges - 1) + 1, 1, DeepClass::WriteError}));
}

// The transfer size is the one the write pass goes fastest at, its own work around each
// transfer included: on a drive whose every size writes at one rate the smallest is kept, and
// once each transfer costs the pass milliseconds besides the drive (here the progress shown)
// the largest spreads that over the most bytes.
TEST(DeepRun, TheTransferSizeWeighsThePassesOwnWorkPerTransfer) {
    struct SizeCase {
        std::chrono::milliseconds besidesEachTransfer;
        std::uint32_t transferBytes;
    };
    for (const SizeCase c : {SizeCase{std::chrono::milliseconds(0), TransferSizer::kMinBytes},
                             SizeCase{std::chrono::milliseconds(4), TransferSizer::kMaxBytes}}) {
        SimDriveConfig drive = Drive(256 * MiB);
        drive.writePace.rate = 100'000'000;
        drive.paceOnClock = true;
        SimDriveBay bay({drive});
        auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
        ASSERT_TRUE(volume);
        const os::sim::SimClock clock;
        DeepOptions options;
        options.clock = &clock;
        options.progress = [&c](const DeepProgress& p) {
            if (p.pass == DeepPass::Write)
                os::sim::SimClock::Advance(c.besidesEachTransfer);
        };
        const PatternDeepBlocks blocks;
        const DeepResult r = RunDeep(*volume, drive.size, 512, blocks, options);
        EXPECT_EQ(r.verdict, DeepVerdict::Genuine) << r.detail;
        EXPECT_EQ(r.transferBytes, c.transferBytes) << c.besidesEachTransfer.count() << " ms";
    }
}

// A drive that vanishes is reported gone; a sector larger than a block is refused before
// anything is written.
TEST(DeepRun, ReportsAVanishedDriveAndRefusesLargeSectors) {
    SimDriveConfig dying = Drive(256 * MiB);
    dying.vanishAfter = 40;
    SimDriveBay bay({dying});
    auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
    ASSERT_TRUE(volume);
    const PatternDeepBlocks blocks;
    const DeepResult gone = RunDeep(*volume, dying.size, 512, blocks, DeepOptions{});
    EXPECT_EQ(gone.verdict, DeepVerdict::Gone) << gone.detail;
    EXPECT_EQ(cli::VerdictOf(gone), cli::Verdict::Faulty);
    EXPECT_EQ(cli::ExitCodeOf(gone), 1);

    SimDriveBay wideBay({Drive(64 * MiB, 8192)});
    auto wide = wideBay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
    ASSERT_TRUE(wide);
    const DeepResult refused = RunDeep(*wide, 64 * MiB, 8192, blocks, DeepOptions{});
    EXPECT_EQ(refused.verdict, DeepVerdict::Refused);
    EXPECT_EQ(wideBay.Drive("E:")->Transfers(), 0u);
}

// A drive whose length is neither a whole number of cylinders (255 x 63 x 512 bytes) nor of
// 4 KiB blocks: the run covers the device's length, its sectors past the last whole block
// included, which must hold what was written there; a drive that drops them loses data.
TEST(DeepRun, WritesAndVerifiesTheSectorsPastTheLastBlock) {
    constexpr std::uint64_t kCylinder = 255 * 63 * 512;
    constexpr std::uint64_t kSize = 3 * kCylinder + 1536;
    constexpr std::uint32_t kTail = kSize % kBlock; // 3072: six sectors
    const probe::ProbeSecret secret = FixedSecret();
    const KeyedDeepBlocks blocks(secret);
    for (const bool dropsTail : {false, true}) {
        SimDriveConfig drive = Drive(kSize);
        drive.geometry = os::sim::Chs{3, 255, 63};
        drive.content = Content::Zeros;
        if (dropsTail) {
            drive.real = kSize - 512; // the last sector is never stored
            drive.beyond = Beyond::Drop;
        }
        SimDriveBay bay({drive});
        std::atomic<std::uint32_t> sector{0};
        const std::uint64_t bytes = GetDriveBytes(bay, "E:", sector);
        ASSERT_EQ(bytes, kSize);
        auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
        ASSERT_TRUE(volume);
        const DeepResult r = RunDeep(*volume, bytes, sector.load(), blocks, DeepOptions{});
        EXPECT_EQ(r.blocks, kSize / kBlock);
        EXPECT_EQ(r.tailBytes, kTail);
        ASSERT_TRUE(r.tailClass) << dropsTail;
        if (!dropsTail) {
            EXPECT_EQ(r.verdict, DeepVerdict::Genuine) << r.detail;
            EXPECT_EQ(*r.tailClass, DeepClass::Good);
            EXPECT_EQ(r.GoodBytes(), kSize);
            EXPECT_EQ(r.GoodPrefixBytes(), kSize);
            // The last sector of the drive holds the end of what was written there.
            std::vector<std::uint8_t> expected(kBlock);
            blocks.Seal(r.blocks, expected.data());
            AlignedBuffer got(512);
            ASSERT_TRUE(volume->Seek(kSize - 512));
            const os::IoResult read = volume->Read(got.data(), 512);
            ASSERT_TRUE(read.ok && read.bytes == 512);
            EXPECT_TRUE(std::equal(got.data(), got.data() + 512, expected.begin() + kTail - 512));
        } else {
            EXPECT_EQ(r.verdict, DeepVerdict::LosesData);
            EXPECT_NE(*r.tailClass, DeepClass::Good);
            ASSERT_TRUE(r.firstLoss);
            EXPECT_EQ(r.firstLoss->block, r.blocks);
            EXPECT_EQ(r.GoodBytes(), r.blocks * kBlock);
            EXPECT_EQ(r.LostBytes(), kTail);
        }
    }
}

// A state text that was cut short or changed by hand is refused, never half read.
TEST(DeepState, DamagedTextsAreRefused) {
    DeepRunState state{DeepDrive{"sdb", "Generic", "Flash Disk", "1.00", 64 * MiB, 512},
                       FixedSecret(), DeepResult{}};
    state.result.blocks = 64 * MiB / kBlock;
    state.result.nextBlock = 100;
    const std::string text = DeepStateText(state);
    std::string why;
    ASSERT_TRUE(ParseDeepState(text, why)) << why;
    const std::string cut = text.substr(0, text.find("tag_key"));
    const std::string badKey = std::string(text).replace(text.find("tag_key=") + 8, 2, "zz");
    std::string pastEnd = text;
    pastEnd.replace(pastEnd.find("next_block=100"), 14, "next_block=99999999");
    // Refused writes out of order, or past the drive; and refused writes counted without
    // their places (as a stopped run kept them before the places were kept).
    const std::string disorder = text + "write_failed=50,2\nwrite_failed=10,2\n";
    const std::string failedPast = text + "write_failed=16384,2\n";
    std::string unplaced = text;
    unplaced.replace(unplaced.find("counts=0,0,"), 11, "counts=0,3,");
    for (const std::string& damaged :
         {cut, badKey, pastEnd, disorder, failedPast, unplaced, std::string("hello")}) {
        EXPECT_FALSE(ParseDeepState(damaged, why)) << damaged;
        EXPECT_FALSE(why.empty());
    }
}

// A run kept by the first block format wrote blocks this build reads as foreign: resumed, it
// would call its own blocks lost. It is refused with a line that says why.
TEST(DeepState, RunsOfTheFirstBlockFormatAreRefused) {
    DeepRunState state{DeepDrive{"sdb", "Generic", "Flash Disk", "1.00", 64 * MiB, 512},
                       FixedSecret(), DeepResult{}};
    state.result.blocks = 64 * MiB / kBlock;
    std::string text = DeepStateText(state);
    const std::size_t end = text.find('\n');
    text.replace(0, end, "corvane-deep-state 1");
    std::string why;
    EXPECT_FALSE(ParseDeepState(text, why));
    EXPECT_NE(why.find("older version"), std::string::npos) << why;
}

} // namespace

void PrintTo(const BlockRange& r, std::ostream* os) {
    *os << "{" << r.first << " +" << r.count << " " << DeepClassName(r.cls) << "}";
}

} // namespace corvane::deep
