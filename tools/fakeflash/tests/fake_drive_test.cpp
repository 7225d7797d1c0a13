#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "fake_drive.h"
#include "memory_store.h"

namespace corvane::fakeflash {
namespace {

constexpr std::uint64_t kMiB = 1ULL << 20;

std::vector<std::uint8_t> Block(std::uint8_t fill, std::size_t bytes = 2048) {
    return std::vector<std::uint8_t>(bytes, fill);
}

struct Drive {
    explicit Drive(DriveModel model) : drive(model, std::make_unique<MemoryStore>()) {}
    long Put(std::uint64_t offset, const std::vector<std::uint8_t>& data) {
        return drive.Write(offset, data);
    }
    std::vector<std::uint8_t> Get(std::uint64_t offset, std::size_t n = 2048) {
        std::vector<std::uint8_t> out(n, 0xEE);
        EXPECT_EQ(drive.Read(offset, out), static_cast<long>(n)) << "read at " << offset;
        return out;
    }
    FakeDrive drive;
};

DriveModel Model(Beyond beyond, std::uint64_t wrap = 0) {
    DriveModel m;
    m.size = 16 * kMiB;
    m.real = 6 * kMiB;
    m.beyond = beyond;
    m.wrap = wrap;
    return m;
}

// Write A at 1 MiB, then B at 7 MiB (past the real 6 MiB), and read both places back: each
// model shows the fake its own way.
TEST(FakeDrive, WhatAWritePastTheRealCapacityDoes) {
    const struct {
        const char* name;
        DriveModel model;
        std::uint8_t atOneMiB, atSevenMiB;
    } cases[] = {
        // 7 MiB mod 6 MiB = 1 MiB: B overwrites A.
        {"wrap at real", Model(Beyond::Wrap), 'B', 'B'},
        // 7 MiB mod 4 MiB = 3 MiB: A survives, B reads back where it went.
        {"wrap at 4 MiB", Model(Beyond::Wrap, 4 * kMiB), 'A', 'B'},
        // 7 MiB mod 8 MiB = 7 MiB, past the real capacity: B is lost.
        {"wrap at 8 MiB", Model(Beyond::Wrap, 8 * kMiB), 'A', 0},
        {"zeros", Model(Beyond::Zeros), 'A', 0},
        // B is dropped; 7 MiB shows what 1 MiB holds.
        {"stale", Model(Beyond::Stale), 'A', 'A'},
    };
    for (const auto& c : cases) {
        Drive d(c.model);
        ASSERT_EQ(d.Put(1 * kMiB, Block('A')), 2048) << c.name;
        ASSERT_EQ(d.Put(7 * kMiB, Block('B')), 2048) << c.name;
        EXPECT_EQ(d.Get(1 * kMiB), Block(c.atOneMiB)) << c.name;
        EXPECT_EQ(d.Get(7 * kMiB), Block(c.atSevenMiB)) << c.name;
    }
}

TEST(FakeDrive, ErrorModeFailsEveryRequestThatReachesPastTheRealCapacity) {
    Drive d(Model(Beyond::Error));
    EXPECT_EQ(d.Put(6 * kMiB - 2048, Block('A')), 2048);
    EXPECT_EQ(d.Put(6 * kMiB - 1024, Block('B')), -EIO); // straddles: nothing is written
    EXPECT_EQ(d.Get(6 * kMiB - 2048), Block('A'));
    std::vector<std::uint8_t> out(512);
    EXPECT_EQ(d.drive.Read(6 * kMiB, out), -EIO);
    EXPECT_EQ(d.drive.Read(15 * kMiB, out), -EIO);
}

TEST(FakeDrive, ReadErrorModeTakesWritesButFailsTheirReads) {
    Drive d(Model(Beyond::ReadError));
    EXPECT_EQ(d.Put(6 * kMiB - 2048, Block('A')), 2048);
    EXPECT_EQ(d.Put(6 * kMiB, Block('B')), 2048); // taken, and lost
    EXPECT_EQ(d.Get(6 * kMiB - 2048), Block('A'));
    std::vector<std::uint8_t> out(512);
    EXPECT_EQ(d.drive.Read(6 * kMiB, out), -EIO);
    std::vector<std::uint8_t> two(1024);
    EXPECT_EQ(d.drive.Read(6 * kMiB - 512, two), -EIO);          // straddles the real capacity
    EXPECT_EQ(d.Get(0, 512), std::vector<std::uint8_t>(512, 0)); // the start is untouched
}

TEST(FakeDrive, RequestsSpanningTheRealCapacitySplitAtItAndAtTheWrap) {
    Drive d(Model(Beyond::Wrap));
    // 8 KiB from 6 MiB - 4 KiB: the first half is real, the second lands on 0.
    std::vector<std::uint8_t> data(8192);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i / 4096 + 1);
    ASSERT_EQ(d.Put(6 * kMiB - 4096, data), 8192);
    EXPECT_EQ(d.Get(6 * kMiB - 4096, 4096), Block(1, 4096));
    EXPECT_EQ(d.Get(0, 4096), Block(2, 4096));
    EXPECT_EQ(d.Get(6 * kMiB - 4096, 8192), data);
    // A read across a later wrap boundary (12 MiB) is split the same way.
    EXPECT_EQ(d.Get(12 * kMiB - 4096, 8192), data);
}

TEST(FakeDrive, EndOfTheReportedSizeGivesShortTransfersThenNothing) {
    Drive d(Model(Beyond::Zeros));
    std::vector<std::uint8_t> out(4096);
    EXPECT_EQ(d.drive.Read(16 * kMiB - 1024, out), 1024);
    EXPECT_EQ(d.drive.Read(16 * kMiB, out), 0);
    EXPECT_EQ(d.drive.Write(16 * kMiB - 1024, out), 1024);
    EXPECT_EQ(d.drive.Write(16 * kMiB, out), -ENOSPC);
}

// A cache larger than one block serves the immediate read-back of a dropped write, and keeps
// serving it until enough later writes push it out.
TEST(FakeDrive, WriteCacheHidesDroppedWritesUntilEvicted) {
    DriveModel model = Model(Beyond::Zeros);
    model.cacheUnits = 8; // two 2,048-byte blocks
    Drive d(model);
    ASSERT_EQ(d.Put(8 * kMiB, Block('A')), 2048);
    EXPECT_EQ(d.Get(8 * kMiB), Block('A'));
    ASSERT_EQ(d.Put(9 * kMiB, Block('B')), 2048);
    EXPECT_EQ(d.Get(8 * kMiB), Block('A'));
    ASSERT_EQ(d.Put(10 * kMiB, Block('C')), 2048);
    EXPECT_EQ(d.Get(8 * kMiB), Block(0));
    EXPECT_EQ(d.Get(10 * kMiB), Block('C'));
}

TEST(FakeDrive, NoKinderThanARealDrive) {
    // A medium of random content: unwritten and dropped positions hold old data, the same at
    // every read, so a lost write of zeros (the first block's stamp) cannot pass.
    DriveModel m = Model(Beyond::Drop);
    FakeDrive drive(m, std::make_unique<MemoryStore>(true, 42));
    std::vector<std::uint8_t> first(2048), again(2048);
    ASSERT_EQ(drive.Read(0, first), 2048);
    EXPECT_NE(first, Block(0));
    ASSERT_EQ(drive.Read(0, again), 2048);
    EXPECT_EQ(first, again);
    ASSERT_EQ(drive.Write(0, Block(0)), 2048); // zeros written are zeros read
    ASSERT_EQ(drive.Read(0, again), 2048);
    EXPECT_EQ(again, Block(0));
    std::vector<std::uint8_t> lost(2048), before(2048);
    ASSERT_EQ(drive.Read(7 * kMiB, before), 2048);
    ASSERT_EQ(drive.Write(7 * kMiB, Block(0)), 2048); // dropped
    ASSERT_EQ(drive.Read(7 * kMiB, lost), 2048);
    EXPECT_EQ(lost, before);
    EXPECT_NE(lost, Block(0));

    // Requests that are not whole sectors at sector offsets are refused, as a block device's.
    std::vector<std::uint8_t> odd(100);
    EXPECT_EQ(drive.Read(0, odd), -EINVAL);
    EXPECT_EQ(drive.Write(256, Block(1, 512)), -EINVAL);

    // Short transfers at chosen offsets, not only at the end of the drive.
    DriveModel cut = Model(Beyond::Wrap);
    cut.shortAt = {1 * kMiB + 1024};
    FakeDrive shortDrive(cut, std::make_unique<MemoryStore>());
    EXPECT_EQ(shortDrive.Write(1 * kMiB, Block('A')), 1024);
    std::vector<std::uint8_t> out(2048);
    EXPECT_EQ(shortDrive.Read(1 * kMiB, out), 1024);
    EXPECT_EQ(shortDrive.Read(1 * kMiB + 1024, out), 2048); // starting there is whole
}

// The medium stores whole sectors: a real capacity that ends inside a sector leaves that sector
// past it, and a reported size that ends inside one moves only the bytes before the end.
TEST(FakeDrive, CapacitiesThatEndInsideASector) {
    DriveModel m = Model(Beyond::Zeros);
    m.real = 6 * kMiB + 256;
    m.size = 16 * kMiB - 256;
    Drive d(m);
    ASSERT_EQ(d.Put(6 * kMiB - 512, Block('A', 1024)), 1024);
    EXPECT_EQ(d.Get(6 * kMiB - 512, 512), Block('A', 512));
    EXPECT_EQ(d.Get(6 * kMiB, 512), Block(0, 512));

    std::vector<std::uint8_t> tail(512, 0xEE);
    ASSERT_EQ(d.drive.Read(16 * kMiB - 512, tail), 256);
    EXPECT_EQ(d.Put(16 * kMiB - 512, Block('B', 512)), 256);
    m.real = m.size; // genuine: the last, partial sector keeps what is written to it
    Drive genuine(m);
    EXPECT_EQ(genuine.Put(16 * kMiB - 1024, Block('C', 1024)), 768);
    std::vector<std::uint8_t> back(1024, 0xEE);
    ASSERT_EQ(genuine.drive.Read(16 * kMiB - 1024, back), 768);
    EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.begin() + 768), Block('C', 768));
}

// A cache of lost writes keeps only what the medium dropped: stored writes never fill it, so
// they cannot push a dropped write out.
TEST(FakeDrive, CacheOfLostWritesKeepsOnlyDroppedWrites) {
    DriveModel model = Model(Beyond::Zeros);
    model.cacheUnits = 4; // one 2,048-byte block
    model.cacheLostOnly = true;
    Drive d(model);
    ASSERT_EQ(d.Put(8 * kMiB, Block('A')), 2048);
    ASSERT_EQ(d.Put(1 * kMiB, Block('B')), 2048);
    ASSERT_EQ(d.Put(2 * kMiB, Block('C')), 2048);
    EXPECT_EQ(d.Get(8 * kMiB), Block('A'));
    ASSERT_EQ(d.Put(9 * kMiB, Block('D')), 2048);
    EXPECT_EQ(d.Get(8 * kMiB), Block(0));
    EXPECT_EQ(d.Get(1 * kMiB), Block('B'));
}

// A chain: addresses repeat with a period that is no power of two, and only the start of each
// period is stored.
TEST(FakeDrive, ChainWithAPeriodOfAnySize) {
    DriveModel model = Model(Beyond::Wrap, 7 * kMiB);
    Drive d(model);
    ASSERT_EQ(d.Put(7 * kMiB + 4096, Block('A')), 2048);
    EXPECT_EQ(d.Get(4096), Block('A'));
    ASSERT_EQ(d.Put(6 * kMiB + 4096, Block('B')), 2048);
    EXPECT_EQ(d.Get(6 * kMiB + 4096), Block(0));
    EXPECT_EQ(d.Get(13 * kMiB + 4096), Block(0));
}

} // namespace
} // namespace corvane::fakeflash

namespace corvane::fakeflash {
namespace {

// A remapping fake keeps the most recent writes wherever they went: written A, B, C, D of
// 1 MiB each with 2 MiB kept, A and B are gone; writing A's place again brings it back and
// pushes C out.
TEST(FakeDrive, RemappingKeepsOnlyTheMostRecentWrites) {
    DriveModel m;
    m.size = 16 * kMiB;
    m.real = m.size;
    m.remap = 2 * kMiB;
    Drive d(m);
    const std::uint64_t at[] = {0, 5 * kMiB, 9 * kMiB, 3 * kMiB};
    for (std::size_t i = 0; i < 4; ++i)
        ASSERT_EQ(d.Put(at[i], Block(static_cast<std::uint8_t>('A' + i), kMiB)), long(kMiB));
    EXPECT_EQ(d.Get(0, kMiB), Block(0, kMiB));
    EXPECT_EQ(d.Get(5 * kMiB, kMiB), Block(0, kMiB));
    EXPECT_EQ(d.Get(9 * kMiB, kMiB), Block('C', kMiB));
    EXPECT_EQ(d.Get(3 * kMiB, kMiB), Block('D', kMiB));
    ASSERT_EQ(d.Put(0, Block('E', kMiB)), long(kMiB));
    EXPECT_EQ(d.Get(0, kMiB), Block('E', kMiB));
    EXPECT_EQ(d.Get(9 * kMiB, kMiB), Block(0, kMiB));
    EXPECT_EQ(d.Get(3 * kMiB, kMiB), Block('D', kMiB));
}

} // namespace
} // namespace corvane::fakeflash

namespace corvane::fakeflash {
namespace {

// A drive that hides its losses in RAM: the read-back passes until the power is cut, then only
// what the medium stored is left.
TEST(FakeDriveVolatile, ReadsAsWrittenUntilThePowerIsCut) {
    DriveModel m = Model(Beyond::Zeros);
    m.volatileCache = fake::VolatileCache::Lost;
    Drive d(m);
    ASSERT_EQ(d.Put(0, Block('a')), 2048);
    ASSERT_EQ(d.Put(10 * kMiB, Block('b')), 2048);
    EXPECT_EQ(d.Get(0), Block('a'));
    EXPECT_EQ(d.Get(10 * kMiB), Block('b'));
    d.drive.RequestPowerCut();
    EXPECT_EQ(d.Get(0), Block('a'));
    EXPECT_EQ(d.Get(10 * kMiB), Block(0));
}

} // namespace
} // namespace corvane::fakeflash
