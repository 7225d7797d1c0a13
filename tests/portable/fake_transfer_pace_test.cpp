#include <gtest/gtest.h>

#include "fake/transfer_pace.h"

namespace corvane::fake {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(TransferPace, LatencyByPlaceBytesByRateStallsAndTheSlowPart) {
    PaceModel m;
    m.rate = 10'000'000; // 10 MB/s: 1 MB takes 100 ms
    m.sequentialLatency = microseconds(100);
    m.randomLatency = microseconds(900);
    m.stallEvery = 3'000'000;
    m.stallTime = milliseconds(500);
    m.slowFrom = 50'000'000;
    m.slowRate = 1'000'000;
    TransferPace pace(m);
    // The first transfer at 0 is in line, the next one where it ended too.
    TransferCost c = pace.Take(0, 1'000'000);
    EXPECT_EQ(c.time, microseconds(100'100));
    EXPECT_FALSE(c.stalled);
    EXPECT_EQ(pace.Take(1'000'000, 1'000'000).time, microseconds(100'100));
    // A jump pays the random latency; the bytes moved pass 3 MB in it: one stall.
    c = pace.Take(20'000'000, 1'000'000);
    EXPECT_EQ(c.time, microseconds(900 + 100'000 + 500'000));
    EXPECT_TRUE(c.stalled);
    // Past slowFrom the bytes crawl, wherever the count of bytes stands.
    c = pace.Take(50'000'000, 1'000'000);
    EXPECT_EQ(c.time, microseconds(900 + 1'000'000));
    EXPECT_FALSE(c.stalled);
}

TEST(TransferPace, SlowAfterCountsTheBytesMovedBeforeTheTransfer) {
    PaceModel m;
    m.rate = 4'000'000;
    m.slowAfter = 2'000'000;
    m.slowRate = 1'000'000;
    TransferPace pace(m);
    EXPECT_EQ(pace.Take(0, 2'000'000).time, milliseconds(500));
    EXPECT_EQ(pace.Take(2'000'000, 1'000'000).time, milliseconds(1000));
    // A transfer of many gigabytes is priced without overflow.
    EXPECT_EQ(pace.Take(0, 40'000'000'000'000ULL).time, std::chrono::seconds(40'000'000));
}

} // namespace
} // namespace corvane::fake
