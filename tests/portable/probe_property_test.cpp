// The probe on fake drives of random shapes: whatever a drive does, the probe gives its size
// exactly to the sector or calls it unstable; a fake is never genuine, and a genuine drive is
// never anything else. The seed is printed; CORVANE_PROBE_SEED runs the same shapes again
// (CORVANE_PROBE_SEED=random draws new ones).
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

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

// Fewer in the sampled builds (sanitizers, Windows under an emulator); the native build draws
// them all.
int ShapesToDraw() {
    return testing::RunWholeSuites() ? 200 : 40;
}
constexpr std::uint64_t kDefaultSeed = 20261213;

enum class Kind { Genuine, Drop, Stale, Wrap, Error, ReadError, ReadErrorsFrom, Chain, Count };

const char* KindName(Kind k) {
    static const char* const names[] = {"genuine", "drop",       "stale",       "wrap",
                                        "error",   "read-error", "read-errors", "chain"};
    return names[static_cast<int>(k)];
}

struct Shape {
    Kind kind = Kind::Genuine;
    SimDriveConfig drive;
    std::uint64_t realBytes = 0; // the size to find
    std::optional<std::uint64_t> modulusBytes;
    ProbeVerdict verdict = ProbeVerdict::Genuine;
};

std::string Describe(const Shape& s) {
    const SimDriveConfig& d = s.drive;
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s: size %" PRIu64 ", sector %u, real %" PRIu64 ", period %" PRIu64
                  ", cache %u sectors (%s, %s)",
                  KindName(s.kind), d.size, d.sector, s.realBytes, d.period.value_or(0),
                  d.cacheSectors,
                  d.cachePolicy == CachePolicy::Fifo  ? "fifo"
                  : d.cachePolicy == CachePolicy::Lru ? "lru"
                                                      : "direct",
                  d.cacheScope == CacheScope::All ? "all" : "lost");
    return text;
}

// Small drives (1 to 12 MiB) so that 200 of them run in seconds; the probe's flush is then
// half the drive, and the caches stay within a quarter of it.
Shape Draw(std::mt19937_64& rng) {
    auto below = [&rng](std::uint64_t n) {
        return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng);
    };
    Shape s;
    s.kind = static_cast<Kind>(below(static_cast<std::uint64_t>(Kind::Count)));
    SimDriveConfig& d = s.drive;
    d.name = "E:";
    d.sector = below(2) == 0 ? 512 : 4096;
    const std::uint64_t sectors = ((1ULL << 20) + below(11ULL << 20)) / d.sector;
    d.size = sectors * d.sector;
    // At least 64 KiB stored, at most one sector less than the drive.
    const std::uint64_t least = (64 * 1024) / d.sector;
    const std::uint64_t realSectors = least + below(sectors - least);
    if (below(3) != 0) {
        d.cacheSectors = static_cast<std::uint32_t>(1 + below(sectors / 4));
        d.cachePolicy = static_cast<CachePolicy>(below(3));
        d.cacheScope = below(2) == 0 ? CacheScope::All : CacheScope::Lost;
    }
    s.realBytes = realSectors * d.sector;
    switch (s.kind) {
    case Kind::Genuine:
        s.realBytes = d.size;
        break;
    case Kind::Drop:
    case Kind::Stale:
        d.real = s.realBytes;
        d.beyond = s.kind == Kind::Drop ? Beyond::Drop : Beyond::Stale;
        s.verdict = ProbeVerdict::Limbo;
        break;
    case Kind::Wrap:
        d.real = s.realBytes;
        d.beyond = Beyond::Wrap;
        s.modulusBytes = s.realBytes;
        s.verdict = ProbeVerdict::WrapAround;
        break;
    case Kind::Error:
    case Kind::ReadError:
        d.real = s.realBytes;
        d.beyond = s.kind == Kind::Error ? Beyond::Error : Beyond::ReadError;
        s.verdict = ProbeVerdict::IoErrors;
        break;
    case Kind::ReadErrorsFrom:
        d.readErrors.push_back(SectorRange{realSectors, sectors - 1});
        s.verdict = ProbeVerdict::IoErrors;
        break;
    case Kind::Chain: {
        // The first real sectors of every period are stored; the period ends within the drive.
        const std::uint64_t period = realSectors + 1 + below(sectors - realSectors - 1);
        d.real = s.realBytes;
        d.beyond = Beyond::Drop;
        d.period = period * d.sector;
        s.modulusBytes = *d.period;
        s.verdict = ProbeVerdict::Chain;
        break;
    }
    case Kind::Count:
        break;
    }
    return s;
}

// The addresses of the drive whose writes are lost (for a cache of lost writes to hold).
std::uint64_t LostSectors(const Shape& s) {
    const std::uint64_t sectors = s.drive.size / s.drive.sector;
    const std::uint64_t real = s.realBytes / s.drive.sector;
    if (s.kind == Kind::Drop || s.kind == Kind::Stale)
        return sectors - real;
    if (s.kind != Kind::Chain)
        return 0;
    const std::uint64_t period = *s.drive.period / s.drive.sector;
    std::uint64_t lost = 0;
    for (std::uint64_t from = 0; from < sectors; from += period)
        lost += std::min(sectors, from + period) - std::min(sectors, from + real);
    return lost;
}

TEST(ProbeProperty, RandomShapesGetTheirExactSizeOrUnstable) {
    // A fixed seed by default, so that a run's outcome is its code's alone; CORVANE_PROBE_SEED
    // names another, or "random" draws one.
    if (testing::kThreadSanitizer)
        GTEST_SKIP() << "the probe runs on its caller's thread alone: nothing here for "
                        "ThreadSanitizer to check; the native and AddressSanitizer builds run it";
    const std::uint64_t seed = testing::DrawSeed("CORVANE_PROBE_SEED", kDefaultSeed);
    const int shapes = ShapesToDraw();
    RecordProperty("seed", std::to_string(seed));
    std::mt19937_64 rng(seed);
    int unstable = 0;
    std::uint64_t written = 0;
    for (int i = 0; i < shapes; ++i) {
        const Shape s = Draw(rng);
        SCOPED_TRACE("shape " + std::to_string(i) + " of seed " + std::to_string(seed) + ": " +
                     Describe(s));
        SimDriveBay bay({s.drive});
        auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
        ASSERT_TRUE(volume);
        const ProbeResult r = RunProbe(*volume, s.drive.size, s.drive.sector, ProbeOptions{});
        written += r.bytesWritten;
        // The cache the probe could not empty is beyond what it claims to see; a cache of lost
        // writes that can hold every lost address at once never has to give one up: the drive
        // stores them all.
        if (s.drive.cacheSectors * std::uint64_t{s.drive.sector} > r.cacheLimitBytes)
            continue;
        if (s.drive.cacheScope == CacheScope::Lost && s.drive.cacheSectors >= LostSectors(s))
            continue;
        if (s.kind == Kind::Genuine) {
            EXPECT_EQ(r.verdict, ProbeVerdict::Genuine) << r.detail;
            EXPECT_EQ(r.realBytes, s.drive.size);
            continue;
        }
        EXPECT_NE(r.verdict, ProbeVerdict::Genuine);
        if (r.verdict == ProbeVerdict::Unstable) {
            ++unstable;
            std::printf("  unstable: %s (%s)\n", Describe(s).c_str(), r.detail.c_str());
            continue;
        }
        const std::string said = std::string(ProbeVerdictName(r.verdict)) + ", real " +
                                 std::to_string(r.realBytes) + ", modulus " +
                                 std::to_string(r.modulusBytes.value_or(0)) + " " + r.detail;
        // A chain whose later periods no probe met reads as a drive that loses all past its
        // real size, and one whose period did not settle as a chain with no period: the size
        // is the same, and exact.
        const bool chainUnseen = s.kind == Kind::Chain && r.verdict == ProbeVerdict::Limbo &&
                                 !r.modulusBytes && r.realBytes == s.realBytes;
        const bool chainNoPeriod = s.kind == Kind::Chain && r.verdict == ProbeVerdict::Chain &&
                                   !r.modulusBytes && r.realBytes == s.realBytes;
        if (chainUnseen || chainNoPeriod)
            continue;
        EXPECT_EQ(r.verdict, s.verdict) << said;
        EXPECT_EQ(r.realBytes, s.realBytes) << said;
        EXPECT_EQ(r.modulusBytes, s.modulusBytes) << said;
    }
    std::printf("  %d shapes, %d unstable, %.1f MiB written in all\n", shapes, unstable,
                static_cast<double>(written) / (1 << 20));
}

} // namespace
} // namespace corvane::probe
