#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fake/write_cache.h"

namespace corvane::fake {
namespace {

constexpr std::uint32_t kSector = 512;

std::vector<std::uint8_t> Sector(std::uint8_t fill) {
    return std::vector<std::uint8_t>(kSector, fill);
}

// Sectors 0 and 1 written, 0 read, 2 written into a cache of two: FIFO gives up the sector
// written longest ago, LRU the one used longest ago.
TEST(FakeWriteCache, FifoEvictsTheOldestWriteLruTheLeastRecentlyUsed) {
    for (const CachePolicy policy : {CachePolicy::Fifo, CachePolicy::Lru}) {
        WriteCache cache(2, kSector, policy);
        cache.Put(0, Sector('x').data());
        cache.Put(1, Sector('x').data());
        std::vector<std::uint8_t> out(kSector);
        cache.Serve(0, 1, out.data()); // a use of sector 0
        cache.Put(2, Sector('x').data());
        const bool lru = policy == CachePolicy::Lru;
        EXPECT_EQ(cache.Holds(0), lru);
        EXPECT_EQ(cache.Holds(1), !lru);
        EXPECT_TRUE(cache.Holds(2));
        EXPECT_EQ(cache.Size(), 2U);
    }
}

// A direct-mapped cache keeps sector s in line s mod K: a later sector of the same line evicts
// it, one of another line does not.
TEST(FakeWriteCache, DirectMappedEvictsTheSectorOfTheSameLine) {
    WriteCache cache(4, kSector, CachePolicy::Direct);
    cache.Put(1, Sector('x').data());
    cache.Put(2, Sector('x').data());
    cache.Put(6, Sector('y').data()); // line 2
    EXPECT_TRUE(cache.Holds(1));
    EXPECT_FALSE(cache.Holds(2));
    EXPECT_TRUE(cache.Holds(6));
    EXPECT_EQ(cache.Size(), 2U);
    std::vector<std::uint8_t> out(3 * kSector, 0);
    cache.Serve(0, 3, out.data()); // line 2 holds 6, not 2: sector 2 is not served
    EXPECT_EQ(out[kSector], 'x');
    EXPECT_EQ(out[2 * kSector], 0);
}

// Sector 0 written again while a FIFO cache holds it, then sector 2 into a cache of two: a
// cache whose rewrite renews the sector gives up sector 1, one whose rewrite keeps its place
// gives up sector 0, with the bytes of its latest write served until then.
TEST(FakeWriteCache, ARewriteRenewsTheSectorOrKeepsItsPlace) {
    for (const CacheRewrite rewrite : {CacheRewrite::Renews, CacheRewrite::Keeps}) {
        WriteCache cache(2, kSector, CachePolicy::Fifo, rewrite);
        cache.Put(0, Sector('a').data());
        cache.Put(1, Sector('b').data());
        cache.Put(0, Sector('c').data());
        std::vector<std::uint8_t> out(kSector);
        cache.Serve(0, 1, out.data());
        EXPECT_EQ(out, Sector('c'));
        cache.Put(2, Sector('d').data());
        const bool renews = rewrite == CacheRewrite::Renews;
        EXPECT_EQ(cache.Holds(0), renews);
        EXPECT_EQ(cache.Holds(1), !renews);
        EXPECT_TRUE(cache.Holds(2));
    }
}

} // namespace
} // namespace corvane::fake
