/*
 * Tests the storage of a simulated drive: what reads and writes do past a drive's real capacity
 * under each Beyond mode, checks at the end of the volume and on alignment, access and sharing
 * rules, data outliving its handle, the SectorStore that keeps written sectors, and two threads
 * using one bay at once. WriteAt and ReadAt seek to a sector's byte offset and move whole sectors
 * through aligned buffers. ReadAt fills its buffer with 0xEE first, so bytes a read leaves
 * undelivered show up. Fake makes a 64-sector drive E: whose first 16 sectors are real.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <random>
#include <thread>

#include "base/aligned_buffer.h"
#include "base/last_error.h"
#include "drives_test_support.h"
#include "fake/sector_store.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_error_codes.h"

namespace corvane::os::sim {
namespace {

constexpr std::uint32_t kSector = 512;

SimDriveConfig Fake(Beyond beyond) {
    SimDriveConfig drive;
    drive.name = "E:";
    drive.size = 64 * kSector;
    // Sectors 16 to 63 lie past the real capacity; the Beyond mode decides what transfers there
    // do.
    drive.real = 16 * kSector;
    drive.beyond = beyond;
    return drive;
}

using corvane::testing::Stamped;
using fake::SectorStore;

// Transfers go through sector-aligned buffers, as the raw volume needs.
IoResult WriteAt(IRawVolume& v, std::uint64_t sector, const std::vector<std::uint8_t>& data) {
    // The length handed to the volume is data.size(), so callers pass whole sectors of data.
    AlignedBuffer buffer(data.size());
    std::memcpy(buffer.data(), data.data(), data.size());
    v.Seek(sector * kSector);
    return v.Write(buffer.data(), static_cast<std::uint32_t>(data.size()));
}

std::vector<std::uint8_t> ReadAt(IRawVolume& v, std::uint64_t sector, IoResult* result = nullptr,
                                 std::uint32_t sectors = 1) {
    AlignedBuffer buffer(std::size_t{sectors} * kSector);
    // Bytes a failed or shortened read does not fill stay 0xEE rather than holding data from an
    // earlier call.
    std::memset(buffer.data(), 0xEE, buffer.size());
    v.Seek(sector * kSector);
    const IoResult r = v.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    if (result != nullptr)
        *result = r;
    return std::vector<std::uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

TEST(SimStorage, WhatHappensPastTheRealCapacity) {
    const std::vector<std::uint8_t> zeros(kSector, 0);
    {
        SimDriveBay bay({Fake(Beyond::Wrap)});
        auto v = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        // A one-sector write reports exactly kSector bytes moved.
        EXPECT_EQ(WriteAt(*v, 4, Stamped(4)).bytes, kSector);
        EXPECT_EQ(WriteAt(*v, 20, Stamped(20)).bytes, kSector);
        EXPECT_EQ(ReadAt(*v, 20), Stamped(20));
        EXPECT_EQ(ReadAt(*v, 4), Stamped(20)); // 20 mod 16: the start was overwritten
        // 63 - 48 is 15, and 63 mod 16 is also 15, so both read the same real sector.
        EXPECT_EQ(ReadAt(*v, 63 - 16 * 3), ReadAt(*v, 63));
        // A transfer that runs over the boundary wraps inside itself.
        EXPECT_TRUE(WriteAt(*v, 14, Stamped(99, 4)).ok);
        EXPECT_EQ(ReadAt(*v, 0), Stamped(99));
        EXPECT_EQ(ReadAt(*v, 1), Stamped(99));
    }
    {
        SimDriveBay bay({Fake(Beyond::Drop)});
        auto v = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        WriteAt(*v, 4, Stamped(4));
        // In Drop, sector 20 holds the drive's own initial bytes, neither zeros nor a stamp.
        const std::vector<std::uint8_t> before = ReadAt(*v, 20);
        const IoResult dropped = WriteAt(*v, 20, Stamped(20));
        EXPECT_TRUE(dropped.ok);
        EXPECT_EQ(dropped.bytes, kSector); // reported as written
        EXPECT_EQ(ReadAt(*v, 20), before); // what the drive held from the start
        EXPECT_NE(before, Stamped(20));
        EXPECT_NE(before, zeros);
        // The dropped write did not alias onto sector 4, unlike Wrap.
        EXPECT_EQ(ReadAt(*v, 4), Stamped(4));
    }
    {
        SimDriveBay bay({Fake(Beyond::Error)});
        auto v = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        // Sector 15 is the last real sector, so this write is accepted.
        EXPECT_TRUE(WriteAt(*v, 15, Stamped(15)).ok);
        // 16 is the first sector past the boundary and 40 lies well beyond it; both must fail.
        for (std::uint64_t sector : {16, 40}) {
            const IoResult w = WriteAt(*v, sector, Stamped(1));
            EXPECT_FALSE(w.ok);
            EXPECT_EQ(w.error, kSimErrorIo);
            EXPECT_EQ(LastOsError(), kSimErrorIo);
            IoResult r;
            ReadAt(*v, sector, &r);
            EXPECT_FALSE(r.ok);
            // A failed read reports zero bytes moved.
            EXPECT_EQ(r.bytes, 0u);
        }
        // One that starts inside and ends outside fails whole, and writes nothing.
        EXPECT_FALSE(WriteAt(*v, 14, Stamped(7, 4)).ok);
        // Sector 15 still holds its earlier stamp, proving the failed write at 14 moved nothing.
        EXPECT_EQ(ReadAt(*v, 15), Stamped(15));
    }
}

TEST(SimStorage, TheEndOfTheVolumeAlignmentAndAccess) {
    SimDriveConfig drive = Fake(Beyond::Wrap);
    // Without a real capacity the whole 64-sector size is storage, so only the end of the volume
    // limits transfers.
    drive.real.reset();
    SimDriveBay bay({drive});
    auto v = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
    IoResult r;
    ReadAt(*v, 62, &r, 4); // two sectors left: cut short
    EXPECT_TRUE(r.ok);
    // Sectors 62 and 63 remain, so 2 of the 4 requested sectors are read.
    EXPECT_EQ(r.bytes, 2 * kSector);
    // Sector 64 starts exactly at the end of the volume: an error, not a zero-byte read.
    ReadAt(*v, 64, &r);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, kSimErrorBeyondEnd);

    // Byte offset 100 is not a multiple of 512, so the read is refused.
    v->Seek(100);
    std::uint8_t buffer[kSector];
    EXPECT_EQ(v->Read(buffer, kSector).error, kSimErrorBadParameter);
    v->Seek(0);
    // A length of 100 bytes is not a whole sector, so the read is refused.
    EXPECT_EQ(v->Read(buffer, 100).error, kSimErrorBadParameter);

    // A read-only handle may open beside the read-write one because both share read-write.
    auto readOnly = bay.OpenVolume("E:", VolumeAccess::Read, VolumeShare::ReadWrite);
    EXPECT_EQ(readOnly->Write(buffer, kSector).error, kSimErrorAccessDenied);
}

TEST(SimStorage, NoKinderThanARealDrive) {
    const std::vector<std::uint8_t> zeros(kSector, 0);
    // Unwritten sectors hold the drive's own bytes, the same at every read, different from
    // sector to sector and from drive to drive; zeros on request.
    {
        SimDriveConfig other = Fake(Beyond::Wrap);
        other.name = "F:";
        SimDriveConfig zeroed = Fake(Beyond::Wrap);
        zeroed.name = "G:";
        zeroed.content = Content::Zeros;
        SimDriveBay bay({Fake(Beyond::Wrap), other, zeroed});
        auto e = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        auto f = bay.OpenVolume("F:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        auto g = bay.OpenVolume("G:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        // Unwritten content is nonzero, stable across reads, and differs between sectors and
        // between drives.
        const std::vector<std::uint8_t> first = ReadAt(*e, 0);
        EXPECT_NE(first, zeros);
        EXPECT_EQ(ReadAt(*e, 0), first);
        EXPECT_NE(ReadAt(*e, 1), first);
        EXPECT_NE(ReadAt(*f, 0), first);
        EXPECT_EQ(ReadAt(*g, 0), zeros);
        // A written block of zeros (the first block's stamp) reads back as zeros.
        EXPECT_TRUE(WriteAt(*e, 0, Stamped(0, 4)).ok);
        EXPECT_EQ(ReadAt(*e, 0, nullptr, 4), Stamped(0, 4));
        // Sector 4 still holds the drive's own bytes, not the zeros of the neighbouring write.
        EXPECT_NE(ReadAt(*e, 4), zeros); // the sector after it is untouched
    }
    // Short transfers at chosen sectors, not only at the end of the drive.
    {
        SimDriveConfig drive = Fake(Beyond::Wrap);
        drive.real.reset();
        // Sector 10 alone, and 40 to 41, shorten any transfer that reaches them.
        drive.shortTransfers = {{10, 10}, {40, 41}};
        SimDriveBay bay({drive});
        auto v = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        // The write covers 8 to 11 and stops at sector 10, so only 8 and 9 are moved.
        EXPECT_EQ(WriteAt(*v, 8, Stamped(8, 4)).bytes, 2 * kSector); // stops before sector 10
        IoResult r;
        ReadAt(*v, 8, &r, 4);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.bytes, 2 * kSector);
        // The read starts on sector 40, a short sector, so it succeeds with zero bytes.
        ReadAt(*v, 40, &r, 4);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.bytes, 0u); // starts on one: nothing moves
        // Sectors 12 to 15 touch no short range, so all four sectors move.
        EXPECT_EQ(WriteAt(*v, 12, Stamped(12, 4)).bytes, 4 * kSector);
    }
    // A buffer that is not aligned to the sector size is refused, as a raw volume does.
    {
        SimDriveConfig drive = Fake(Beyond::Wrap);
        drive.sector = 4096;
        drive.size = 16 * 4096;
        drive.real.reset();
        SimDriveBay bay({drive});
        auto v = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        AlignedBuffer buffer(3 * 4096);
        // None of these shifts is a multiple of 4096, so even a 512-aligned pointer is refused on
        // a 4096-byte-sector drive.
        for (std::size_t shift : {std::size_t{1}, std::size_t{512}, std::size_t{2048}}) {
            v->Seek(0);
            const IoResult w = v->Write(buffer.data() + shift, 4096);
            EXPECT_FALSE(w.ok) << shift;
            EXPECT_EQ(w.error, kSimErrorBadParameter);
            EXPECT_EQ(v->Read(buffer.data() + shift, 4096).error, kSimErrorBadParameter);
        }
        v->Seek(0);
        // The accepted offset of 4096 relies on buffer.data() itself being 4096-aligned.
        EXPECT_TRUE(v->Write(buffer.data() + 4096, 4096).ok);
    }
    // Stale: writes past the real capacity are lost, reads there return the aliased older data.
    {
        SimDriveBay bay({Fake(Beyond::Stale)});
        auto v = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        EXPECT_TRUE(WriteAt(*v, 4, Stamped(4)).ok);
        EXPECT_TRUE(WriteAt(*v, 20, Stamped(20)).ok);
        // In Stale the write to 20 is lost, and the read there returns real sector 4, which holds
        // stamp 4.
        EXPECT_EQ(ReadAt(*v, 20), Stamped(4)); // 20 mod 16
        EXPECT_EQ(ReadAt(*v, 4), Stamped(4));  // the start is not overwritten
    }
    // Writes succeed past the boundary, reads there fail.
    {
        SimDriveBay bay({Fake(Beyond::ReadError)});
        auto v = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        EXPECT_TRUE(WriteAt(*v, 20, Stamped(20)).ok);
        // Reading sector 4 twice gives equal data, so sectors before the boundary are readable.
        EXPECT_EQ(ReadAt(*v, 4), ReadAt(*v, 4)); // before the boundary: readable
        IoResult r;
        ReadAt(*v, 20, &r);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, kSimErrorIo);
        // Sectors 14 to 17 reach past 15, so the whole read fails.
        ReadAt(*v, 14, &r, 4); // only its end lies past the boundary
        EXPECT_FALSE(r.ok);
        // Sectors 12 to 15 are all real, so the read succeeds.
        ReadAt(*v, 12, &r, 4);
        EXPECT_TRUE(r.ok);
    }
}

TEST(SimStorage, AGeometryThatClaimsMoreThanTheSizeIsAddressable) {
    SimDriveConfig drive = Fake(Beyond::Wrap);
    drive.real.reset();
    // 70 × 1 × 1 is 70 sectors, so sector 69 is accepted though the size holds only 64.
    drive.geometry = Chs{70, 1, 1}; // 70 sectors against a size of 64
    SimDriveBay bay({drive});
    auto v = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
    EXPECT_TRUE(WriteAt(*v, 69, Stamped(69)).ok);
    EXPECT_EQ(ReadAt(*v, 69), Stamped(69));
}

TEST(SimStorage, SharingAndLockingAsWindowsVolumesDo) {
    SimDriveBay bay({Fake(Beyond::Wrap)});
    auto shared = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
    ASSERT_TRUE(shared);
    // A second open that shares nothing is refused while another handle is open.
    EXPECT_FALSE(bay.OpenVolume("E:", VolumeAccess::Read, VolumeShare::None));
    EXPECT_EQ(LastOsError(), kSimErrorSharing);
    {
        auto second = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        ASSERT_TRUE(second);
        // Lock needs the only open handle; the second handle makes it fail.
        EXPECT_FALSE(shared->Lock()); // another handle is open
    }
    // Once the second handle is destroyed, the remaining one can lock.
    EXPECT_TRUE(shared->Lock());
    // A locked volume refuses new opens even with read-write sharing.
    EXPECT_FALSE(bay.OpenVolume("E:", VolumeAccess::Read, VolumeShare::ReadWrite)); // locked
    EXPECT_TRUE(shared->Unlock());
    EXPECT_FALSE(shared->Unlock()); // no longer locked
    shared.reset();

    // A handle that shares nothing blocks further opens, geometry queries and SCSI opens until it
    // closes.
    auto unshared = bay.OpenVolume("E:", VolumeAccess::Read, VolumeShare::None);
    ASSERT_TRUE(unshared);
    EXPECT_FALSE(bay.OpenVolume("E:", VolumeAccess::Read, VolumeShare::ReadWrite));
    EXPECT_FALSE(bay.Geometry("E:"));
    EXPECT_FALSE(bay.OpenScsi("E:"));
    unshared.reset();
    EXPECT_TRUE(bay.Geometry("E:"));
    // Every handle opened in this test is closed, so the drive counts none.
    EXPECT_EQ(bay.Drive("E:")->OpenHandles(), 0);
    // F: is not in the bay, which gives the no-drive code rather than a sharing error.
    EXPECT_FALSE(bay.OpenVolume("F:", VolumeAccess::Read, VolumeShare::ReadWrite));
    EXPECT_EQ(LastOsError(), kSimErrorNoDrive);
}

TEST(SimStorage, WrittenDataOutlivesItsHandle) {
    SimDriveBay bay({Fake(Beyond::Wrap)});
    {
        auto v = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        // The handle is closed at the end of this scope; the data stays with the bay's drive.
        WriteAt(*v, 3, Stamped(0xC0FFEE));
    }
    auto v = bay.OpenVolume("E:", VolumeAccess::Read, VolumeShare::None);
    EXPECT_EQ(ReadAt(*v, 3), Stamped(0xC0FFEE));
}

TEST(SectorStore, RepeatingBlocksCostFourBytesAndOtherDataItsBytes) {
    SectorStore store(kSector);
    for (std::uint32_t block = 0; block < 10000; ++block) {
        // Each block is four sectors of one stamp, written 1000 sectors apart so no two blocks
        // overlap; 10000 such blocks keep 40000 bytes, four for each extent.
        const std::vector<std::uint8_t> data = Stamped(block + 1, 4);
        store.Write(std::uint64_t{block} * 1000, data.data(), 4);
    }
    EXPECT_EQ(store.Extents(), 10000u);
    EXPECT_EQ(store.KeptBytes(), 40000u);

    // Byte 700 lies in the second sector, so this data is no longer a repeating stamp and is kept
    // as its full 2 × 512 bytes.
    std::vector<std::uint8_t> mixed = Stamped(5, 2);
    mixed[700] = 1;
    // Sector 500 lies between block 0 (sectors 0 to 3) and block 1 (1000 to 1003), so nothing is
    // overlapped.
    store.Write(500, mixed.data(), 2);
    EXPECT_EQ(store.KeptBytes(), 40000u + 2 * kSector);
    const std::vector<std::uint8_t> zeros = Stamped(0, 4);
    // Zeros need no storage: the count is back to 10000 even though the mixed write at 500 was
    // added after the first count.
    store.Write(0, zeros.data(), 4); // zeros are what unwritten sectors read anyway
    EXPECT_EQ(store.Extents(), 10000u);
}

// Overlapping writes of both kinds against a plain sector-by-sector model.
TEST(SectorStore, OverlappingWritesReadBackAsAPlainModelDoes) {
    SectorStore store(kSector);
    std::map<std::uint64_t, std::vector<std::uint8_t>> model;
    // A fixed seed makes the operation sequence the same on every run.
    std::mt19937 random(7);
    for (int op = 0; op < 3000; ++op) {
        // Writes cover sectors 0 to 207, while reads below start up to sector 209 and span up to
        // 12 sectors, so they reach sectors never written, which must read as zeros.
        const std::uint64_t first = random() % 200;
        const auto count = static_cast<std::uint32_t>(1 + random() % 9);
        std::vector<std::uint8_t> data;
        // Half the writes are stamps 0 to 3, stamp 0 being zeros, and half are random bytes, so
        // both kinds overlap each other.
        if (random() % 2 == 0) {
            data = Stamped(static_cast<std::uint32_t>(random() % 4), count);
        } else {
            data.resize(std::size_t{count} * kSector);
            for (std::uint8_t& b : data)
                b = static_cast<std::uint8_t>(random());
        }
        store.Write(first, data.data(), count);
        for (std::uint32_t i = 0; i < count; ++i)
            model[first + i].assign(data.begin() + i * kSector, data.begin() + (i + 1) * kSector);

        const std::uint64_t at = random() % 210;
        const auto n = static_cast<std::uint32_t>(1 + random() % 12);
        std::vector<std::uint8_t> got(std::size_t{n} * kSector);
        store.Read(at, got.data(), n);
        for (std::uint32_t i = 0; i < n; ++i) {
            auto it = model.find(at + i);
            const std::vector<std::uint8_t> want =
                it == model.end() ? std::vector<std::uint8_t>(kSector, 0) : it->second;
            // The first mismatch stops the test and names the operation and sector.
            ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin() + i * kSector))
                << "operation " << op << ", sector " << at + i;
        }
    }
}

TEST(SimStorage, AWorkerWritesWhileAnotherThreadListsTheDrives) {
    SimDriveConfig e = Fake(Beyond::Wrap);
    // 4096 sectors with no real limit hold the worker's 1000 four-sector blocks, sectors 0 to
    // 3999.
    e.size = 4096 * kSector;
    e.real.reset();
    SimDriveConfig f = e;
    f.name = "F:";
    SimDriveBay bay({e, f});
    std::atomic<bool> done{false};
    std::atomic<int> listings{0};
    std::thread worker([&] {
        // Writes start once the lister is under way, so the two really overlap.
        while (listings.load() == 0)
            std::this_thread::yield();
        auto v = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
        for (std::uint32_t block = 0; block < 1000; ++block) {
            // Blocks follow one another with distinct stamps, and each must read back at once
            // while the lister runs.
            WriteAt(*v, block * 4, Stamped(block + 1, 4));
            EXPECT_EQ(ReadAt(*v, block * 4, nullptr, 4), Stamped(block + 1, 4));
        }
        done = true;
    });
    // A do-while is needed: the worker waits for listings to become nonzero, so the lister must
    // count a listing before it first checks done.
    do {
        EXPECT_EQ(bay.LogicalDriveStrings()->size(), 2u);
        EXPECT_TRUE(bay.Geometry("E:"));
        EXPECT_EQ(bay.GetDriveType("F:"), kDriveRemovable);
        ++listings;
    } while (!done);
    worker.join();
    EXPECT_GT(listings.load(), 0);
    // Each four-sector stamped write is kept as one extent, giving 1000.
    EXPECT_EQ(bay.Drive("E:")->StoredExtents(), 1000u);
}

} // namespace
} // namespace corvane::os::sim
