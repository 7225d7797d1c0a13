// The probe on simulated drives of every kind: the real size to the sector, or genuine, and
// never a wrong size.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "drives/drive_queries.h"
#include "os/sim/sim_bay.h"
#include "probe/probe_engine.h"
#include "support/test_depth.h"

namespace corvane::probe {
namespace {

using os::sim::Beyond;
using os::sim::CachePolicy;
using os::sim::CacheScope;
using os::sim::SectorRange;
using os::sim::SimDriveBay;
using os::sim::SimDriveConfig;

constexpr std::uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
constexpr std::uint64_t GB = 1000ULL * 1000 * 1000, TB = 1000 * GB;

struct Case {
    const char* name;
    std::uint64_t size;
    std::uint32_t sector = 512;
    std::optional<std::uint64_t> real = std::nullopt;
    Beyond beyond = Beyond::Drop;
    std::optional<std::uint64_t> period = std::nullopt;
    std::uint64_t cacheBytes = 0;
    CachePolicy policy = CachePolicy::Fifo;
    CacheScope scope = CacheScope::All;
    // Reads of these bytes on fail (first byte, and to the end of the drive).
    std::optional<std::uint64_t> readErrorsFrom = std::nullopt;
    ProbeVerdict verdict = ProbeVerdict::Genuine;
    // The size to find, exact to the sector.
    std::uint64_t expectReal = 0;
    std::optional<std::uint64_t> expectModulus = std::nullopt;
    // The cache limit the probe runs with; none: twice the drive's cache and at least 64 MiB,
    // which keeps the table quick (a flush of 1 GiB takes seconds). The cases that show the
    // default at work say so with AtDefaults.
    std::optional<std::uint64_t> cacheLimit = std::nullopt;
    // The bytes the probe may write, where a case pins its cost.
    std::uint64_t leastWritten = 0;
    std::uint64_t mostWritten = ~0ULL;
};

std::uint64_t Sectors(std::uint64_t bytes, std::uint32_t sector) {
    return bytes / sector * sector;
}

std::uint64_t LimitFor(const Case& c) {
    return c.cacheLimit.value_or(std::max<std::uint64_t>(64 * MiB, 2 * c.cacheBytes));
}

SimDriveConfig Drive(const Case& c) {
    SimDriveConfig d;
    d.name = "E:";
    d.size = c.size;
    d.sector = c.sector;
    d.real = c.real;
    d.beyond = c.beyond;
    d.period = c.period;
    d.cacheSectors = static_cast<std::uint32_t>(c.cacheBytes / c.sector);
    d.cachePolicy = c.policy;
    d.cacheScope = c.scope;
    if (c.readErrorsFrom)
        d.readErrors.push_back(SectorRange{*c.readErrorsFrom / c.sector, c.size / c.sector - 1});
    return d;
}

Case Genuine(const char* name, std::uint64_t size, std::uint32_t sector, std::uint64_t cache = 0,
             CachePolicy policy = CachePolicy::Fifo) {
    Case c{name, size, sector};
    c.cacheBytes = cache;
    c.policy = policy;
    // The whole drive, its sectors past the last whole block included.
    c.expectReal = size / sector * sector;
    return c;
}

Case Fake(const char* name, std::uint64_t size, std::uint32_t sector, std::uint64_t real,
          Beyond beyond) {
    Case c{name, size, sector, real, beyond};
    c.expectReal = Sectors(real, sector);
    c.verdict = beyond == Beyond::Wrap                                   ? ProbeVerdict::WrapAround
                : beyond == Beyond::Error || beyond == Beyond::ReadError ? ProbeVerdict::IoErrors
                                                                         : ProbeVerdict::Limbo;
    if (beyond == Beyond::Wrap)
        c.expectModulus = real;
    return c;
}

Case Cached(Case c, std::uint64_t bytes, CachePolicy policy, CacheScope scope = CacheScope::All) {
    c.cacheBytes = bytes;
    c.policy = policy;
    c.scope = scope;
    return c;
}

Case Chain(const char* name, std::uint64_t size, std::uint32_t sector, std::uint64_t real,
           std::uint64_t period) {
    Case c{name, size, sector, real, Beyond::Drop, period};
    c.verdict = ProbeVerdict::Chain;
    c.expectReal = real;
    c.expectModulus = period;
    return c;
}

Case ReadErrors(const char* name, std::uint64_t size, std::uint32_t sector, std::uint64_t from) {
    Case c{name, size, sector};
    c.readErrorsFrom = from;
    c.verdict = ProbeVerdict::IoErrors;
    c.expectReal = from;
    return c;
}

Case Limited(Case c, std::uint64_t limit) {
    c.cacheLimit = limit;
    return c;
}

Case Costing(Case c, std::uint64_t least, std::uint64_t most) {
    c.leastWritten = least;
    c.mostWritten = most;
    return c;
}

Case AtDefaults(Case c) {
    c.cacheLimit = kDefaultCacheLimitBytes;
    return c;
}

const std::vector<Case>& Table() {
    static const std::vector<Case> cases = {
        Genuine("genuine 64 MiB", 64 * MiB, 512),
        Genuine("genuine 1 GB (not whole blocks)", 1 * GB, 512),
        Genuine("genuine 16 GB", 16 * GB, 512),
        Genuine("genuine 16 GB, 4096-byte sectors", 16 * GB, 4096),
        Genuine("genuine 16 GB, 64 MiB FIFO cache", 16 * GB, 512, 64 * MiB),
        Genuine("genuine 32 GB, 128 MiB LRU cache", 32 * GB, 4096, 128 * MiB, CachePolicy::Lru),
        Genuine("genuine 4 TB", 4 * TB, 512),
        Genuine("genuine 4 TB, 4096-byte sectors", 4 * TB, 4096),
        Fake("limbo 8 GiB of 16 GB", 16 * GB, 512, 8 * GiB, Beyond::Drop),
        Fake("limbo 15.9 GB of 16 GB", 16 * GB, 512, 15'900'000'000ULL, Beyond::Drop),
        Fake("limbo 40 MiB of 64 MiB, 4096-byte sectors", 64 * MiB, 4096, 40 * MiB, Beyond::Drop),
        Fake("limbo 32 GiB of 4 TB, 4096-byte sectors", 4 * TB, 4096, 32 * GiB, Beyond::Drop),
        Fake("limbo at an odd sector of 2 TB", 2 * TB, 512, 1000 * MiB + 12345 * 512, Beyond::Drop),
        Fake("limbo past the flush run's start", 16 * GB, 512, 16 * GB - 100 * MiB, Beyond::Drop),
        Fake("limbo in the top blocks", 16 * GB, 512, 16 * GB - 5 * 4096, Beyond::Drop),
        Cached(Fake("limbo 3 GiB behind a 64 MiB FIFO cache", 16 * GB, 512, 3 * GiB, Beyond::Drop),
               64 * MiB, CachePolicy::Fifo),
        Cached(Fake("limbo 3 GiB behind a 32 MiB LRU cache", 16 * GB, 512, 3 * GiB, Beyond::Drop),
               32 * MiB, CachePolicy::Lru),
        Cached(Fake("limbo 5 GiB behind a 16 MiB direct-mapped cache", 16 * GB, 4096, 5 * GiB,
                    Beyond::Drop),
               16 * MiB, CachePolicy::Direct),
        Cached(Fake("limbo 2 GiB behind a 100 MiB cache of lost writes", 8 * GB, 512, 2 * GiB,
                    Beyond::Drop),
               100 * MiB, CachePolicy::Fifo, CacheScope::Lost),
        Cached(Fake("limbo 7 GiB behind a 128 MiB LRU cache of lost writes", 16 * GB, 4096, 7 * GiB,
                    Beyond::Drop),
               128 * MiB, CachePolicy::Lru, CacheScope::Lost),
        Fake("wrap at 8 GiB of 16 GB", 16 * GB, 512, 8 * GiB, Beyond::Wrap),
        Fake("wrap at 1 GiB of 32 GB", 32 * GB, 512, 1 * GiB, Beyond::Wrap),
        Fake("wrap at 8,000,000,000 bytes of 16 GB", 16 * GB, 512, 8 * GB, Beyond::Wrap),
        Fake("wrap at 64 MiB of 16 GB", 16 * GB, 512, 64 * MiB, Beyond::Wrap),
        Fake("wrap at 3 GiB + 28 KiB of 4 TB", 4 * TB, 4096, 3 * GiB + 28 * KiB, Beyond::Wrap),
        Fake("wrap at 32 GiB of 2 TB, 4096-byte sectors", 2 * TB, 4096, 32 * GiB, Beyond::Wrap),
        Fake("wrap at 48 MiB of 64 MiB", 64 * MiB, 512, 48 * MiB, Beyond::Wrap),
        Fake("wrap in the top blocks", 16 * GB, 512, 16 * GB - 3 * 4096, Beyond::Wrap),
        Fake("wrap inside the flush run", 16 * GB, 512, 16 * GB - 64 * MiB, Beyond::Wrap),
        Cached(Fake("wrap at 1000 MiB behind a 64 MiB FIFO cache", 16 * GB, 512, 1000 * MiB,
                    Beyond::Wrap),
               64 * MiB, CachePolicy::Fifo),
        Cached(Fake("wrap at 700 MiB behind a 16 MiB LRU cache", 8 * GB, 4096, 700 * MiB,
                    Beyond::Wrap),
               16 * MiB, CachePolicy::Lru),
        Cached(Fake("wrap at 3 GiB behind a 32 MiB direct-mapped cache", 16 * GB, 512, 3 * GiB,
                    Beyond::Wrap),
               32 * MiB, CachePolicy::Direct),
        Chain("chain: 3 GiB stored of every 4 GiB of 16 GB", 16 * GB, 512, 3 * GiB, 4 * GiB),
        Chain("chain: 700 MiB stored of every 1000 MiB of 32 GB", 32 * GB, 512, 700 * MiB,
              1000 * MiB),
        Cached(Chain("chain: 1 GiB of every 2 GiB behind a 32 MiB direct-mapped cache", 16 * GB,
                     4096, 1 * GiB, 2 * GiB),
               32 * MiB, CachePolicy::Direct),
        Chain("chain: 2 GiB of every 5 GiB, the top block lost", 16 * GB, 512, 2 * GiB, 5 * GiB),
        // The period's last sector has no other address, and a direct-mapped cache of the lost
        // writes could keep it reading good when the flush misses its line.
        Cached(Chain("chain: 5,993,472 bytes of every 8,104,448 behind a direct-mapped cache of "
                     "lost writes",
                     11'177'472ULL, 512, 5'993'472ULL, 8'104'448ULL),
               2145 * 512, CachePolicy::Direct, CacheScope::Lost),
        Fake("I/O errors past 3 GiB of 16 GB", 16 * GB, 512, 3 * GiB, Beyond::Error),
        Fake("I/O errors past 8 GiB of 16 GB, 4096-byte sectors", 16 * GB, 4096, 8 * GiB,
             Beyond::Error),
        Fake("I/O errors past 1 TB of 4 TB", 4 * TB, 512, 1 * TB, Beyond::Error),
        ReadErrors("read errors past 8 GiB of 16 GB", 16 * GB, 512, 8 * GiB),
        Limited(Cached(Fake("limbo 3 GiB behind a 300 MiB cache, limit 512 MiB", 16 * GB, 512,
                            3 * GiB, Beyond::Drop),
                       300 * MiB, CachePolicy::Fifo),
                512 * MiB),
        // What the probe costs: a genuine drive the flush of the limit and a few hundred
        // probe sectors; a fake that loses its top, without a cache, about 1 MiB (its probes:
        // a few hundred sectors).
        Costing(AtDefaults(Genuine("genuine 16 GB at the defaults", 16 * GB, 512)), 1 * GiB,
                1 * GiB + 1 * MiB),
        Costing(Limited(Genuine("genuine 16 GB, limit 128 MiB", 16 * GB, 512), 128 * MiB),
                128 * MiB, 129 * MiB),
        Costing(AtDefaults(Fake("limbo 8 GiB of 16 GB at the defaults", 16 * GB, 512, 8 * GiB,
                                Beyond::Drop)),
                0, 1 * MiB),
        Costing(AtDefaults(Fake("stale past 3 GiB of 16 GB at the defaults, 4096-byte sectors",
                                16 * GB, 4096, 3 * GiB, Beyond::Stale)),
                0, 2 * MiB),

        // Sizes and periods of whole sectors that are no whole number of 4 KiB blocks.
        AtDefaults(
            Fake("wrap at 60,000,000,000 bytes of 2 TB", 2 * TB, 512, 60 * GB, Beyond::Wrap)),
        Fake("wrap at 3,000,000,000 bytes of 32 GB", 32 * GB, 512, 3 * GB, Beyond::Wrap),
        Fake("wrap at 6,000,000,000 bytes of 16 GB", 16 * GB, 512, 6 * GB, Beyond::Wrap),
        Fake("wrap at 12,345,678,848 bytes of 64 GB", 64 * GB, 512, 12'345'678'848ULL,
             Beyond::Wrap),
        Fake("wrap at an odd sector of 2 TB", 2 * TB, 512, 1'000'000'001ULL * 512, Beyond::Wrap),
        Fake("wrap at 33,555,968 bytes of 64 MiB", 64 * MiB, 512, 32 * MiB + 3 * 512, Beyond::Wrap),
        Fake("wrap at one sector past 8 MiB of 48 MiB", 48 * MiB, 512, 8 * MiB + 512, Beyond::Wrap),
        Fake("wrap at 1,000,001 sectors of 4 KiB of 16 GB", 16 * GB, 4096, 1'000'001ULL * 4096,
             Beyond::Wrap),
        Fake("limbo storing 10,000,000,000 bytes of 16 GB", 16 * GB, 512, 10 * GB, Beyond::Drop),
        Fake("stale past an odd sector of 8 GB", 8 * GB, 512, 5'555'555ULL * 512, Beyond::Stale),
        Fake("I/O errors past 1,000,000,000 bytes of 16 GB", 16 * GB, 512, 1 * GB, Beyond::Error),
        Fake("I/O errors past an odd sector of 4 TB", 4 * TB, 512, 777'777'777ULL * 512,
             Beyond::Error),
        ReadErrors("read errors past 1,000,000,000 bytes of 16 GB", 16 * GB, 512, 1 * GB),
        ReadErrors("read errors past an odd sector of 16 GB", 16 * GB, 512, 12'345'679ULL * 512),
        Fake("read errors for the lost writes past an odd sector", 16 * GB, 512,
             20'000'003ULL * 512, Beyond::ReadError),
        Chain("chain: 1,500,000,256 bytes of every 2,000,000,512", 16 * GB, 512, 1'500'000'256ULL,
              2'000'000'512ULL),
        Genuine("genuine of 1,000,001 sectors (no whole cylinder)", 1'000'001ULL * 512, 512),
        Genuine("genuine 16,000,000,512 bytes, 64 MiB LRU cache", 16 * GB + 512, 512, 64 * MiB,
                CachePolicy::Lru),

        // Caches of every policy, up to 256 MiB, in front of limbo and wrap fakes.
        AtDefaults(Cached(Fake("limbo 4 GiB of 32 GB behind a 256 MiB cache of lost writes",
                               32 * GB, 512, 4 * GiB, Beyond::Drop),
                          256 * MiB, CachePolicy::Fifo, CacheScope::Lost)),
        AtDefaults(Cached(Fake("wrap at 1 GiB of 16 GB behind a 256 MiB LRU cache", 16 * GB, 512,
                               1 * GiB, Beyond::Wrap),
                          256 * MiB, CachePolicy::Lru)),
        Cached(Fake("limbo 3,000,000,000 bytes behind a 128 MiB FIFO cache", 16 * GB, 512, 3 * GB,
                    Beyond::Drop),
               128 * MiB, CachePolicy::Fifo),
        Cached(Fake("limbo at an odd sector behind a 96 MiB LRU cache", 16 * GB, 512,
                    9'765'621ULL * 512, Beyond::Drop),
               96 * MiB, CachePolicy::Lru),
        Cached(Fake("limbo 6,000,000,000 bytes behind a 256 MiB direct-mapped cache", 16 * GB, 512,
                    6 * GB, Beyond::Drop),
               256 * MiB, CachePolicy::Direct),
        Cached(Fake("limbo 2 GiB behind a 96 MiB direct-mapped cache of lost writes", 8 * GB, 512,
                    2 * GiB, Beyond::Drop),
               96 * MiB, CachePolicy::Direct, CacheScope::Lost),
        Cached(Fake("limbo 1,000,000,000 bytes behind a 256 MiB LRU cache of lost writes", 8 * GB,
                    4096, 1 * GB, Beyond::Drop),
               256 * MiB, CachePolicy::Lru, CacheScope::Lost),
        Cached(Fake("wrap at 3,000,000,000 bytes behind a 256 MiB FIFO cache", 32 * GB, 512, 3 * GB,
                    Beyond::Wrap),
               256 * MiB, CachePolicy::Fifo),
        Cached(Fake("wrap at 6,000,000,000 bytes behind a 200 MiB direct-mapped cache", 16 * GB,
                    512, 6 * GB, Beyond::Wrap),
               200 * MiB, CachePolicy::Direct),
        Cached(Fake("wrap at an odd sector behind a 128 MiB LRU cache", 8 * GB, 4096,
                    300'001ULL * 4096, Beyond::Wrap),
               128 * MiB, CachePolicy::Lru),
    };
    return cases;
}

class ProbeTable : public ::testing::TestWithParam<Case> {};

// The sampled builds (sanitizers, and Windows under an emulator whose cryptography seals every
// sector many times slower) leave the cases that flush more than this to the native build, which
// runs the same engine; they check it, and their own keyed primitives, on the rest.
constexpr std::uint64_t kSampledFlushLimit = 128 * MiB;

TEST_P(ProbeTable, FindsTheRealSize) {
    const Case& c = GetParam();
    if (testing::kThreadSanitizer)
        GTEST_SKIP() << "the probe runs on its caller's thread alone: nothing here for "
                        "ThreadSanitizer to check; the native and AddressSanitizer builds run it";
    if (!testing::RunWholeSuites() && LimitFor(c) > kSampledFlushLimit)
        GTEST_SKIP() << "flushes " << LimitFor(c) / MiB << " MiB: run by the native build";
    SimDriveBay bay({Drive(c)});
    auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
    ASSERT_TRUE(volume);
    ProbeOptions options;
    options.cacheLimitBytes = LimitFor(c);
    const ProbeResult r = RunProbe(*volume, c.size, c.sector, options);
    std::printf("  %-62s %-11s real %15llu  written %11llu B  read %9llu B  rounds %2u  %.2f s\n",
                c.name, ProbeVerdictName(r.verdict), static_cast<unsigned long long>(r.realBytes),
                static_cast<unsigned long long>(r.bytesWritten),
                static_cast<unsigned long long>(r.bytesRead), r.rounds, r.seconds);
    EXPECT_EQ(r.verdict, c.verdict) << r.detail;
    if (!r.detail.empty())
        std::printf("    (%s)\n", r.detail.c_str());
    EXPECT_EQ(r.realBytes, c.expectReal);
    if (c.expectModulus) {
        EXPECT_EQ(r.modulusBytes, c.expectModulus);
    } else {
        EXPECT_FALSE(r.modulusBytes);
    }
    EXPECT_GE(r.bytesWritten, c.leastWritten);
    EXPECT_LE(r.bytesWritten, c.mostWritten);
    EXPECT_EQ(r.blocksWritten, (r.bytesWritten + 4095) / 4096);
    // A cache the probe could see behind lost writes is measured to the block.
    if (r.cacheBytes && c.cacheBytes != 0 && c.scope == CacheScope::All &&
        c.policy == CachePolicy::Fifo) {
        EXPECT_EQ(*r.cacheBytes, c.cacheBytes);
    }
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

// The drive that vanishes halfway is reported gone, and a sector larger than a probe block is
// refused before anything is written.
TEST(ProbeRun, ReportsAVanishedDriveAndRefusesLargeSectors) {
    SimDriveConfig dying = Drive(Genuine("vanishing", 16 * GB, 512));
    dying.vanishAfter = 400;
    SimDriveBay bay({dying});
    auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
    ASSERT_TRUE(volume);
    const ProbeResult gone = RunProbe(*volume, 16 * GB, 512, ProbeOptions{});
    EXPECT_EQ(gone.verdict, ProbeVerdict::Gone) << gone.detail;
    EXPECT_EQ(gone.realBytes, 0u);

    SimDriveConfig wide = Drive(Genuine("wide", 16 * GB, 8192));
    SimDriveBay wideBay({wide});
    auto wideVolume =
        wideBay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
    ASSERT_TRUE(wideVolume);
    const ProbeResult refused = RunProbe(*wideVolume, 16 * GB, 8192, ProbeOptions{});
    EXPECT_EQ(refused.verdict, ProbeVerdict::Refused);
    EXPECT_EQ(refused.blocksWritten, 0u);
    EXPECT_EQ(wideBay.Drive("E:")->Transfers(), 0u);
}

// A drive whose length is a whole number of sectors but neither of cylinders (255 x 63 x 512
// bytes) nor of 4 KiB blocks: the probe is sized by the device's length, not the geometry's
// product, gives a genuine drive its whole size to the last sector, and a fake its real size.
TEST(ProbeRun, SizedByTheDeviceLengthToTheLastSector) {
    constexpr std::uint64_t kCylinder = 255 * 63 * 512;
    constexpr std::uint64_t kSize = 3 * kCylinder + 1536; // 3072 bytes past the last block
    struct LengthCase {
        const char* name;
        std::optional<std::uint64_t> real;
        ProbeVerdict verdict;
        std::uint64_t realBytes;
    };
    const LengthCase cases[] = {
        {"genuine", std::nullopt, ProbeVerdict::Genuine, kSize},
        {"fake of 16 MiB", 16ULL << 20, ProbeVerdict::WrapAround, 16ULL << 20},
    };
    for (const LengthCase& c : cases) {
        SimDriveConfig drive;
        drive.name = "E:";
        drive.size = kSize;
        drive.geometry = os::sim::Chs{3, 255, 63};
        drive.real = c.real;
        SimDriveBay bay({drive});
        std::atomic<std::uint32_t> sector{0};
        ASSERT_EQ(GetDriveSize(bay, "E:", sector), 3 * kCylinder);
        const std::uint64_t bytes = GetDriveBytes(bay, "E:", sector);
        ASSERT_EQ(bytes, kSize) << c.name;
        ASSERT_EQ(sector.load(), 512u);
        auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
        ASSERT_TRUE(volume);
        const ProbeResult r = RunProbe(*volume, bytes, 512, ProbeOptions{});
        EXPECT_EQ(r.verdict, c.verdict) << c.name << ": " << r.detail;
        EXPECT_EQ(r.driveBytes, kSize) << c.name;
        EXPECT_EQ(r.realBytes, c.realBytes) << c.name;
    }
}

// Chains whose lost end of one period fits in a cache of lost writes, while the periods
// together lose more than it holds. The cache takes only the lost writes, so a flush over
// stored sectors never moves it, and the period's last sector can read good from it long
// after it was written. The probe may fall short of a size here, but never gives a wrong one:
// the exact chain, or "unstable".
TEST(ProbeRun, ChainsLosingLessPerPeriodThanTheirCacheOfLostWritesAreNeverMisread) {
    const Case cases[] = {
        Cached(Chain("900 MiB of every 1000 MiB behind a 256 MiB FIFO cache of lost writes",
                     16 * GB, 512, 900 * MiB, 1000 * MiB),
               256 * MiB, CachePolicy::Fifo, CacheScope::Lost),
        Cached(Chain("3 GiB of every 3.5 GiB behind a 768 MiB LRU cache of lost writes", 32 * GB,
                     4096, 3 * GiB, 3 * GiB + 512 * MiB),
               768 * MiB, CachePolicy::Lru, CacheScope::Lost),
        Cached(Chain("1,500,000,256 bytes of every 1,600,000,512 behind a 200 MiB "
                     "direct-mapped cache of lost writes",
                     16 * GB, 512, 1'500'000'256ULL, 1'600'000'512ULL),
               200 * MiB, CachePolicy::Direct, CacheScope::Lost),
        Cached(Chain("6 MiB of every 8 MiB behind a 3 MiB LRU cache of lost writes", 64 * MiB, 512,
                     6 * MiB, 8 * MiB),
               3 * MiB, CachePolicy::Lru, CacheScope::Lost),
    };
    if (testing::kThreadSanitizer)
        GTEST_SKIP() << "the probe runs on its caller's thread alone: nothing here for "
                        "ThreadSanitizer to check; the native and AddressSanitizer builds run it";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!testing::RunWholeSuites() && LimitFor(c) > kSampledFlushLimit) {
            std::printf("  %-62s flushes %llu MiB: run by the native build\n", c.name,
                        static_cast<unsigned long long>(LimitFor(c) / MiB));
            continue;
        }
        SimDriveBay bay({Drive(c)});
        auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
        ASSERT_TRUE(volume);
        ProbeOptions options;
        options.cacheLimitBytes = LimitFor(c);
        const ProbeResult r = RunProbe(*volume, c.size, c.sector, options);
        std::printf("  %-62s %-9s real %12llu  (%s)\n", c.name, ProbeVerdictName(r.verdict),
                    static_cast<unsigned long long>(r.realBytes), r.detail.c_str());
        if (r.verdict == ProbeVerdict::Unstable) {
            EXPECT_EQ(r.realBytes, 0u);
            EXPECT_FALSE(r.modulusBytes);
            continue;
        }
        // A chain whose later periods no probe met reads as limbo, and one whose period did
        // not settle as a chain with no period: either way the size is exact.
        EXPECT_TRUE(r.verdict == ProbeVerdict::Chain || r.verdict == ProbeVerdict::Limbo)
            << ProbeVerdictName(r.verdict) << ": " << r.detail;
        EXPECT_EQ(r.realBytes, c.expectReal);
        if (r.modulusBytes) {
            EXPECT_EQ(r.modulusBytes, c.expectModulus);
        }
    }
}

// Stopping ends the run at its next transfer.
TEST(ProbeRun, StopsWhenAsked) {
    SimDriveBay bay({Drive(Genuine("stopped", 16 * GB, 512))});
    auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
    ASSERT_TRUE(volume);
    int asked = 0;
    ProbeOptions options;
    options.stopRequested = [&asked] { return ++asked > 50; };
    const ProbeResult r = RunProbe(*volume, 16 * GB, 512, options);
    EXPECT_EQ(r.verdict, ProbeVerdict::Stopped);
    EXPECT_EQ(bay.Drive("E:")->Transfers(), 50u);
}

INSTANTIATE_TEST_SUITE_P(Drives, ProbeTable, ::testing::ValuesIn(Table()), CaseName);

} // namespace
} // namespace corvane::probe
