/*
 * Tests the fault options of the simulated drive bay: a write cache that hides lost writes,
 * sectors whose reads or writes fail, a drive that vanishes after a number of transfers, a refused
 * lock, a failed geometry query, a delay on each transfer, and the bay-file keys that set all of
 * these. Small, Write, Read and Open build a 64-sector drive and move whole sectors through
 * aligned buffers after seeking to the sector's byte offset. Each test builds its own bay from
 * configs, so no state is shared between tests. Within a test, data written through one handle is
 * read back through a later handle of the same bay.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "base/aligned_buffer.h"
#include "base/last_error.h"
#include "drives_test_support.h"
#include "os/sim/sim_bay_file.h"
#include "os/sim/sim_error_codes.h"

namespace corvane::os::sim {
namespace {

using corvane::testing::DriveHarness;
using corvane::testing::Stick;
using corvane::testing::TempDir;

// Offsets are sector times kSector, so sector 20 sits at byte 10240.
constexpr std::uint32_t kSector = 512;

SimDriveConfig Small(const std::string& name = "E:") {
    SimDriveConfig drive;
    drive.name = name;
    // 64 sectors of 512 bytes is 32768 bytes, so the tests address sectors 0 to 63.
    drive.size = 64 * kSector;
    return drive;
}

using corvane::testing::Stamped;

// Transfers go through sector-aligned buffers, as the raw volume needs.
IoResult Write(IRawVolume& v, std::uint64_t sector, const std::vector<std::uint8_t>& data) {
    // The length handed to the volume is data.size(), so callers pass whole sectors of data.
    AlignedBuffer buffer(data.size());
    std::memcpy(buffer.data(), data.data(), data.size());
    // The Seek result is not checked; callers judge the transfer only by the returned IoResult.
    v.Seek(sector * kSector);
    return v.Write(buffer.data(), static_cast<std::uint32_t>(data.size()));
}

std::vector<std::uint8_t> Read(IRawVolume& v, std::uint64_t sector, std::uint32_t sectors = 1,
                               IoResult* result = nullptr) {
    // The returned vector always has the full requested length, even when the read fails or moves
    // fewer bytes, so callers check the result before trusting its content.
    AlignedBuffer buffer(std::size_t{sectors} * kSector);
    v.Seek(sector * kSector);
    const IoResult r = v.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    if (result != nullptr)
        *result = r;
    return std::vector<std::uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

std::unique_ptr<IRawVolume> Open(SimDriveBay& bay, const std::string& drive = "E:") {
    // Read-write access with read-write sharing lets a test close and reopen a handle on the same
    // drive.
    return bay.OpenVolume(drive, VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
}

TEST(SimFaults, AWriteCacheHidesLossFromTheImmediateReadBackOnly) {
    // Both modes run the same passes; only the content expected at a lost sector differs.
    for (Beyond beyond : {Beyond::Wrap, Beyond::Drop}) {
        SimDriveConfig fake = Small();
        // With 16 real sectors, sectors 16 to 63 lie past the real capacity: Wrap lands them on
        // sector s mod 16, Drop discards them.
        fake.real = 16 * kSector;
        fake.beyond = beyond;
        fake.cacheSectors = 4;
        SimDriveBay bay({fake});
        auto v = Open(bay);
        // What sector 20 holds before the test: a dropped write leaves it so.
        const std::vector<std::uint8_t> before = Read(*v, 20);
        // The write pass: every sector reads back as written at once.
        for (std::uint32_t s = 0; s < 64; ++s) {
            Write(*v, s, Stamped(s + 1));
            v->Flush(); // a flush does not empty the cache
            EXPECT_EQ(Read(*v, s), Stamped(s + 1)) << "sector " << s;
        }
        // The verify pass: only the last four writes are still cached.
        v.reset();
        // After reopening, sectors 60 to 63 are the four writes still in the cache, so 63 and 60
        // read back as written.
        v = Open(bay);
        EXPECT_EQ(Read(*v, 63), Stamped(64));
        EXPECT_EQ(Read(*v, 60), Stamped(61));
        // Sector 20 was written before 44 further writes pushed it out of the four-sector cache;
        // in Wrap, sectors 36 and 52 later landed on the same real sector 4.
        const std::vector<std::uint8_t> lost = Read(*v, 20);
        EXPECT_NE(lost, Stamped(21));
        EXPECT_EQ(lost, beyond == Beyond::Wrap ? Stamped(53) : before); // 52 mod 16 = 4 = 20 mod 16
        // The start of a wrapping drive holds the last write that landed on it.
        EXPECT_EQ(Read(*v, 0), beyond == Beyond::Wrap ? Stamped(49) : Stamped(1));
    }
}

TEST(SimFaults, ErrorSectorsFailTheTransfersThatTouchThem) {
    SimDriveConfig failing = Small();
    // Ranges are inclusive: {5, 5} is one sector and {10, 12} is three.
    failing.readErrors = {{5, 5}, {10, 12}};
    failing.writeErrors = {{7, 7}};
    SimDriveBay bay({failing});
    auto v = Open(bay);
    struct Case {
        std::uint64_t sector;
        std::uint32_t count;
        bool readOk;
        bool writeOk;
    };
    // A transfer fails if any sector from sector to sector+count-1 lies in a range; {3, 3} covers
    // 3 to 5 and hits 5, {13, 4} covers 13 to 16 after the range ends at 12, {6, 3} covers 6 to 8
    // and hits write error 7, {8, 2} touches neither list.
    const Case cases[] = {{4, 1, true, true},  {5, 1, false, true}, {3, 3, false, true},
                          {9, 2, false, true}, {13, 4, true, true}, {7, 1, true, false},
                          {6, 3, true, false}, {8, 2, true, true}};
    for (const Case& c : cases) {
        IoResult r;
        Read(*v, c.sector, c.count, &r);
        // Read and write are checked independently at the same position, since the two error lists
        // differ.
        EXPECT_EQ(r.ok, c.readOk) << c.sector << "+" << c.count;
        if (!r.ok) {
            EXPECT_EQ(r.error, kSimErrorIo);
        }
        EXPECT_EQ(Write(*v, c.sector, Stamped(9, c.count)).ok, c.writeOk) << c.sector;
    }
    // A refused write moves nothing, also on the sectors around the bad one.
    const std::vector<std::uint8_t> zeros(kSector, 0);
    // Sector 8 is first set to stamp 0, which is all zeros, so any sector of the refused write
    // that landed would replace them.
    Write(*v, 8, Stamped(0, 1));
    EXPECT_FALSE(Write(*v, 6, Stamped(3, 3)).ok);
    EXPECT_EQ(Read(*v, 8), zeros);
}

TEST(SimFaults, AVanishedDriveFailsEveryCallAndLeavesTheList) {
    SimDriveConfig dying = Stick("E:");
    // The first three transfers succeed and every call after the third fails with kSimErrorGone.
    dying.vanishAfter = 3;
    // G: stays present, so after the vanish the list drops from two drives to one.
    DriveHarness h({dying, Stick("G:", "Kingston", "DataTraveler")});
    h.state.RefillDriveList();
    ASSERT_EQ(h.view.ComboLines().size(), 2u);

    auto v = Open(h.bay);
    // The SCSI handle is opened while the drive is still present and must still fail once it
    // vanishes.
    auto scsi = h.bay.OpenScsi("E:");
    ASSERT_TRUE(scsi);
    // Each Write also seeks; only the transfers count towards vanishAfter, so the following Read
    // is the first failure.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Write(*v, 0, Stamped(1)).ok) << i;
    IoResult r;
    Read(*v, 0, 1, &r);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, kSimErrorGone);
    EXPECT_FALSE(v->Seek(0));
    EXPECT_FALSE(v->Flush());
    EXPECT_FALSE(v->Lock());
    PassThroughBlock block{};
    std::uint32_t bytes = 0;
    EXPECT_FALSE(scsi->PassThroughDirect(block, nullptr, bytes));
    // Reopening fails too, and LastOsError carries the same gone code.
    EXPECT_FALSE(Open(h.bay));
    EXPECT_EQ(LastOsError(), kSimErrorGone);
    EXPECT_FALSE(h.bay.Geometry("E:"));
    EXPECT_FALSE(h.bay.FreeSpace("E:"));
    EXPECT_EQ(h.bay.GetDriveType("E:"), kDriveNoRootDir);
    EXPECT_EQ(h.bay.LogicalDriveStrings(), (std::vector<std::string>{"G:\\"}));

    // Refilling the list rebuilds the combo lines from the bay, which now reports only G:.
    h.state.RefillDriveList();
    EXPECT_EQ(h.view.ComboLines(), (std::vector<std::string>{"(G:) Kingston DataTraveler "}));
}

TEST(SimFaults, ARefusedLockAndAFailedGeometry) {
    SimDriveConfig stubborn = Small();
    stubborn.lockRefused = true;
    stubborn.geometryFails = true;
    SimDriveBay bay({stubborn});
    auto v = Open(bay);
    EXPECT_FALSE(v->Lock()); // even as the only handle
    EXPECT_EQ(LastOsError(), kSimErrorAccessDenied);
    // Unlock fails because the refused Lock never took the volume.
    EXPECT_FALSE(v->Unlock());
    EXPECT_TRUE(Write(*v, 0, Stamped(1)).ok); // transfers go on without the lock
    EXPECT_FALSE(bay.Geometry("E:"));
    EXPECT_EQ(LastOsError(), kSimErrorIo);

    // The panel of a drive whose geometry fails before any other was read.
    DriveHarness h({[] {
        SimDriveConfig d = Stick("E:");
        d.geometryFails = true;
        return d;
    }()});
    h.state.RefillDriveList();
    h.state.OnDriveSelChange();
    // Without any geometry the panel keeps a 512-byte sector size and shows both sizes as 0.00 B.
    EXPECT_EQ(h.state.m_nSectorSize.load(), 512u);
    EXPECT_EQ(h.view.Text(kIdcMaxSize), "0.00 B");
    EXPECT_EQ(h.view.Text(kIdcSizePerPlot), "0.00 B");
}

TEST(SimFaults, EveryTransferWaitsTheDelay) {
    SimDriveConfig slow = Small();
    // Five reads at 2000 µs each must take at least 10 ms.
    slow.delayMicroseconds = 2000;
    SimDriveBay bay({slow});
    auto v = Open(bay);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
        Read(*v, 0);
    // Only a lower bound is checked, since a wait can overrun.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
}

TEST(SimFaults, TheFaultKeysOfABayFile) {
    TempDir temp;
    const std::string path = temp.file("bay.ini");
    // load rewrites the same file for each text and parses it, so every error message starts with
    // this path.
    auto load = [&](const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        return LoadBayFile(path);
    };
    // 0x10 is read as hex, giving sector 16; the F: section's empty read_errors gives an empty
    // list.
    const BayLoad ok = load("[E:]\nsize = 1MiB\ncache = 64\nread_errors = 100, 200-210\n"
                            "write_errors = 0x10\nvanish_after = 5000\ndelay_us = 250\n"
                            "lock = refuse\ngeometry_query = fail\ncontent = zeros\n"
                            "short_transfers = 7, 9-11\nbeyond = read-error\n[F:]\nsize = 1MiB\n"
                            "read_errors =\nreal = 512KiB\nbeyond = stale\n");
    ASSERT_TRUE(ok.bay) << ok.error;
    const SimDriveConfig& e = ok.bay->Drive("E:")->Config();
    EXPECT_EQ(e.cacheSectors, 64u);
    // A single sector such as 100 becomes the one-sector range {100, 100}.
    EXPECT_EQ(e.readErrors, (std::vector<SectorRange>{{100, 100}, {200, 210}}));
    EXPECT_EQ(e.writeErrors, (std::vector<SectorRange>{{16, 16}}));
    EXPECT_EQ(e.vanishAfter, 5000u);
    EXPECT_EQ(e.delayMicroseconds, 250u);
    EXPECT_TRUE(e.lockRefused);
    EXPECT_TRUE(e.geometryFails);
    EXPECT_EQ(e.content, Content::Zeros);
    EXPECT_EQ(e.shortTransfers, (std::vector<SectorRange>{{7, 7}, {9, 11}}));
    EXPECT_EQ(e.beyond, Beyond::ReadError);
    const SimDriveConfig& f = ok.bay->Drive("F:")->Config();
    EXPECT_EQ(f.content, Content::Random); // the default
    EXPECT_EQ(f.beyond, Beyond::Stale);
    EXPECT_TRUE(f.readErrors.empty());
    // vanish_after was not given for F:, so the field tests false.
    EXPECT_FALSE(f.vanishAfter);
    EXPECT_FALSE(f.lockRefused || f.geometryFails);

    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[E:]\nsize = 1GB\ncache = 600000\n",
         "3: key 'cache': 600000 512-byte sectors are more than a cache of 256 MiB"},
        {"[E:]\ncache = many\n", "2: key 'cache': 'many' is not a number of sectors"},
        {"[E:]\ncontent = ones\n", "2: key 'content': 'ones' is not one of random | zeros"},
        {"[E:]\nsize = 4KiB\nshort_transfers = 8\n",
         "3: key 'short_transfers': sector 8 is past the end of the drive (8 sectors)"},
        {"[E:]\nsize = 4KiB\nreal = 0\nbeyond = stale\n",
         "3: key 'real': a drive that reads stale data needs at least one real sector"},
        {"[E:]\nread_errors = 10-5\n",
         "2: key 'read_errors': '10-5' is not a list of sectors and ranges (such as 100, "
         "2000-2100)"},
        {"[E:]\nwrite_errors = 5,,6\n",
         "2: key 'write_errors': '5,,6' is not a list of sectors and ranges (such as 100, "
         "2000-2100)"},
        {"[E:]\nwrite_errors = 5,\n",
         "2: key 'write_errors': '5,' is not a list of sectors and ranges (such as 100, "
         "2000-2100)"},
        {"[E:]\nsize = 1MiB\nread_errors = 2047, 2048\n",
         "3: key 'read_errors': sector 2048 is past the end of the drive (2048 sectors)"},
        {"[E:]\nvanish_after = -1\n", "2: key 'vanish_after': '-1' is not a number of transfers"},
        {"[E:]\ndelay_us = 60000001\n",
         "2: key 'delay_us': '60000001' is not a delay in microseconds (0 to 60000000)"},
        {"[E:]\nlock = maybe\n", "2: key 'lock': 'maybe' is not one of ok | refuse"},
        {"[E:]\ngeometry_query = no\n", "2: key 'geometry_query': 'no' is not one of ok | fail"},
    };
    for (const Case& c : cases) {
        const BayLoad bad = load(c.text);
        EXPECT_FALSE(bad.bay) << c.text;
        // The whole error must match, path and colon included.
        EXPECT_EQ(bad.error, path + ":" + c.error) << c.text;
    }
}

} // namespace
} // namespace corvane::os::sim
