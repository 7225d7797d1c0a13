// A drive that keeps writes in a cache lost at power-off: every read answers as written until
// the drive is unplugged, and only what its flash stored is left after.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fake/counterfeit.h"
#include "fake/sector_store.h"

namespace corvane::fake {
namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint64_t kSectors = 64;
constexpr std::uint64_t kReal = 16;

CounterfeitModel Model(VolatileCache cache) {
    CounterfeitModel m;
    m.sectorSize = kSector;
    m.map.real = kReal;
    m.map.beyond = Beyond::Zeros;
    m.volatileCache = cache;
    m.volatileSectors = kSectors;
    return m;
}

std::vector<std::uint8_t> Filled(std::uint8_t fill) {
    return std::vector<std::uint8_t>(kSector, fill);
}

// What sector reads as, by its first byte.
std::uint8_t FirstByte(Counterfeit& drive, std::uint64_t sector) {
    std::vector<std::uint8_t> out(kSector, 0xEE);
    EXPECT_EQ(drive.Read(sector, 1, out.data()), 0);
    return out[0];
}

// Sector 3 lies in the flash, sector 40 past it. Before the power-off both read as written
// (the fake passes every read-back); after it, the lost scope keeps the flash's sector, the
// all scope keeps nothing, and without the cache the loss shows at once.
TEST(FakeVolatileCache, ReadsAsWrittenUntilPowerOff) {
    struct Case {
        VolatileCache cache;
        std::uint8_t inFlashBefore, pastBefore, inFlashAfter, pastAfter;
    };
    const Case cases[] = {
        {VolatileCache::None, 'a', 0, 'a', 0},
        {VolatileCache::Lost, 'a', 'b', 'a', 0},
        {VolatileCache::All, 'a', 'b', 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cache));
        SectorStore store(kSector);
        Counterfeit drive(Model(c.cache), store);
        ASSERT_EQ(drive.Write(3, 1, Filled('a').data()), 0);
        ASSERT_EQ(drive.Write(40, 1, Filled('b').data()), 0);
        EXPECT_EQ(FirstByte(drive, 3), c.inFlashBefore);
        EXPECT_EQ(FirstByte(drive, 40), c.pastBefore);
        drive.PowerCycle();
        EXPECT_EQ(FirstByte(drive, 3), c.inFlashAfter);
        EXPECT_EQ(FirstByte(drive, 40), c.pastAfter);
    }
}

// Large enough for the whole drive: a test that writes every sector is hidden whole, and what
// it writes after a power-off is cached again.
TEST(FakeVolatileCache, HoldsAWholeDriveAndFillsAgainAfterPowerOff) {
    SectorStore store(kSector);
    Counterfeit drive(Model(VolatileCache::All), store);
    for (std::uint64_t s = 0; s < kSectors; ++s)
        ASSERT_EQ(drive.Write(s, 1, Filled(static_cast<std::uint8_t>(s + 1)).data()), 0);
    for (std::uint64_t s = 0; s < kSectors; ++s)
        EXPECT_EQ(FirstByte(drive, s), s + 1);
    EXPECT_EQ(store.KeptBytes(), 0U);
    drive.PowerCycle();
    EXPECT_EQ(FirstByte(drive, 0), 0);
    ASSERT_EQ(drive.Write(0, 1, Filled('z').data()), 0);
    EXPECT_EQ(FirstByte(drive, 0), 'z');
}

} // namespace
} // namespace corvane::fake
