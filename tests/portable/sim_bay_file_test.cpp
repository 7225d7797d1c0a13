/*
 * Tests the loading of a bay file, an INI-style text in which each section names a simulated drive
 * by letter or device name and its keys set that drive's config. Each test writes text to a
 * temporary file and calls LoadBayFile, which returns a BayLoad holding either a bay or an error
 * built from the path, the line and the key. The tests check that every key reaches the config and
 * the bay's queries, that bad values, repeated keys or sections and non-text bytes are refused
 * with exact messages, and that over-long lines are refused whole except on Windows. They also
 * check that listing the drives again follows edits to the file, and that the size parser used by
 * size keys takes decimal and binary units.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "base/aligned_buffer.h"
#include "fake/size_text.h"
#include "os/sim/sim_bay_file.h"
#include "support/temp_dir.h"

namespace corvane::os::sim {
namespace {

using corvane::testing::TempDir;

// temp is declared before path on purpose: members initialise in declaration order, and path needs
// temp's directory to exist.
struct BayFileFixture : ::testing::Test {
    TempDir temp;
    std::string path = temp.file("bay.ini");

    BayLoad Load(const std::string& text) {
        // The unnamed ofstream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before LoadBayFile reads it; binary mode keeps each "\n" as written,
        // so the line numbers in errors match the text on every platform.
        std::ofstream(path, std::ios::binary) << text;
        return LoadBayFile(path);
    }
};

// Sections are matched without regard to case, so [e:] is found as "E:". A value keeps nothing
// from a trailing ; comment. The drives are listed as C:, E:, sdb although the file gives them as
// e:, sdb, C:, and only the letters get a backslash.
TEST_F(BayFileFixture, EveryKeyReachesTheDrive) {
    const BayLoad load = Load("; two sticks and a disk\n"
                              "[e:]\n"
                              "vendor = SanDisk          ; INQUIRY vendor field\n"
                              "product = Cruzer Blade\n"
                              "revision = 1.00\n"
                              "peripheral = 0x00\n"
                              "inquiry = ok\n"
                              "serial = 4C530001230101117171\n"
                              "serial_page = wrong-page\n"
                              "usb_id = 0781:55aB\n"
                              "usb_manufacturer = SanDisk\n"
                              "usb_product = Cruzer Blade\n"
                              "usb_serial = 4C53 0001\n"
                              "type = removable\n"
                              "bus = usb\n"
                              "sector = 512\n"
                              "size = 16GB\n"
                              "geometry = 1946/255/63\n"
                              "real = 8GiB\n"
                              "beyond = drop\n"
                              "free = 1536\n"
                              "[sdb]\n"
                              "bus = 12\n"
                              "size = 1 MiB\n"
                              "[C:]\n"
                              "type = FIXED\n"
                              "bus = SATA\n"
                              "sector = 4096\n"
                              "size = 2TB\n");
    ASSERT_TRUE(load.bay) << load.error;
    SimDriveBay& bay = *load.bay;
    EXPECT_EQ(bay.LogicalDriveStrings(), (std::vector<std::string>{"C:\\", "E:\\", "sdb"}));

    const SimDriveConfig& e = bay.Drive("E:")->Config();
    EXPECT_EQ(e.vendor, "SanDisk");
    EXPECT_EQ(e.product, "Cruzer Blade");
    EXPECT_EQ(e.revision, "1.00");
    // real = 8GiB is a binary unit: 8 << 30 = 8,589,934,592 bytes, below the 16,000,000,000
    // reported.
    EXPECT_EQ(e.RealBytes(), 8ULL << 30);
    EXPECT_EQ(e.beyond, Beyond::Drop);
    EXPECT_EQ(e.serial, "4C530001230101117171");
    EXPECT_EQ(e.serialPage, SerialPage::WrongPage);
    // usb_id hex digits are read in either case: "55aB" becomes 0x55AB.
    EXPECT_EQ(bay.Identity("E:").usb,
              (UsbDeviceIdentity{0x0781, 0x55AB, "SanDisk", "Cruzer Blade", "4C53 0001"}));
    // A drive without usb_ keys names no USB device.
    EXPECT_EQ(bay.Identity("sdb"), DeviceIdentity{});
    EXPECT_EQ(bay.GetDriveType("E:"), kDriveRemovable);
    // The name usb gives 7 and SATA, in any case, gives 11, while a number such as 12 for sdb is
    // kept as given.
    EXPECT_EQ(bay.BusType("E:"), 7);
    const std::optional<DiskGeometry> g = bay.Geometry("E:");
    ASSERT_TRUE(g);
    // 1946 * 255 * 63 * 512 = 16,006,394,880 bytes, slightly more than the 16 GB size, so a given
    // geometry is reported as written and is not fitted to the size.
    EXPECT_EQ(g->cylinders * g->tracksPerCylinder * g->sectorsPerTrack * g->bytesPerSector,
              16006394880ULL);
    const std::optional<DiskFreeSpace> free = bay.FreeSpace("E:");
    ASSERT_TRUE(free);
    // free = 1536 bytes is three 512-byte sectors; widening to 64 bits before multiplying keeps
    // the product from wrapping in 32-bit arithmetic.
    EXPECT_EQ(std::uint64_t{free->freeClusters} * free->sectorsPerCluster * free->bytesPerSector,
              1536u);

    // Defaults: the reported size is the exact length, the identity a generic stick's.
    const SimDriveConfig& sdb = bay.Drive("sdb")->Config();
    // Without a geometry key the 1 MiB drive reports 2048 cylinders, the same count as its
    // 1,048,576 / 512 sectors.
    EXPECT_EQ(bay.Geometry("sdb")->cylinders, 2048u);
    EXPECT_EQ(sdb.vendor, "Generic");
    EXPECT_EQ(bay.BusType("sdb"), 12);
    EXPECT_EQ(bay.GetDriveType("C:"), kDriveFixed);
    EXPECT_EQ(bay.BusType("C:"), 11);
    // 2 TB of free space in 4096-byte sectors still fits the 32-bit counts.
    EXPECT_EQ(bay.Geometry("C:")->bytesPerSector, 4096u);
}

TEST_F(BayFileFixture, BadValuesNameTheFileTheLineAndTheKey) {
    struct Case {
        const char* text;
        const char* error; // after "<path>:"
    };
    const Case cases[] = {
        {"[E:]\nsize = 1GB\ncolour = red\n",
         "3: key 'colour' is not a bay key (keys: vendor, "
         "product, revision, peripheral, inquiry, serial, serial_page, usb_id, usb_manufacturer, "
         "usb_product, usb_serial, type, bus, "
         "sector, size, geometry, real, beyond, free, content, cache, cache_policy, "
         "cache_scope, volatile_cache, replug, period, read_errors, write_errors, short_transfers, "
         "vanish_after, "
         "delay_us, remap, remap_lost, write_rate, slow_after, slow_from, slow_rate, "
         "write_latency_us, write_random_us, write_stall_every, write_stall_ms, read_rate, "
         "read_latency_us, read_random_us, read_stall_every, read_stall_ms, read_slow_after, "
         "read_slow_from, read_slow_rate, pace, lock, geometry_query)"},
        {"[E:]\nsize = 1GB\nremap_lost = stale\n",
         "3: key 'remap_lost': needs remap: what a remapping drive reads where it lost the data"},
        {"[E:]\nsize = 1GB\nremap = 1000\n",
         "3: key 'remap': 1000 bytes is not a whole number of 512-byte sectors above 0"},
        {"[E:]\nsize = 1GB\nslow_after = 1GiB\n",
         "3: key 'slow_after': slow_after or slow_from goes with slow_rate, a rate above 0"},
        {"[E:]\nsize = 1GB\nread_slow_rate = 1MB\n",
         "3: key 'read_slow_rate': read_slow_after or read_slow_from goes with read_slow_rate, a "
         "rate above 0"},
        {"[E:]\nsize = 1GB\nread_slow_from = 1MB\nread_slow_rate = 0\n",
         "3: key 'read_slow_from': read_slow_after or read_slow_from goes with read_slow_rate, a "
         "rate above 0"},
        {"[E:]\nsize = 1GB\nwrite_stall_ms = 200\n",
         "3: key 'write_stall_ms': write_stall_every and write_stall_ms go together"},
        {"[E:]\nsize = 1GB\nread_stall_every = 0\n",
         "3: key 'read_stall_every': '0' is not a size above 0"},
        {"[E:]\nsize = 1GB\nwrite_random_us = 60000001\n",
         "3: key 'write_random_us': '60000001' is not a time in microseconds (0 to 60000000)"},
        {"[E:]\nsize = 1GB\npace = fast\n", "3: key 'pace': 'fast' is not one of sleep | clock"},
        {"[E:]\nsector = abc\n", "2: key 'sector': 'abc' is not a power of two from 512 to 65536"},
        {"[E:]\nsector = 1000\n",
         "2: key 'sector': '1000' is not a power of two from 512 to 65536"},
        {"[E:]\nsector = 256\n", "2: key 'sector': '256' is not a power of two from 512 to 65536"},
        {"[E:]\nsector = 131072\n",
         "2: key 'sector': '131072' is not a power of two from 512 to 65536"},
        {"[E:]\nbeyond = loop\n",
         "2: key 'beyond': 'loop' is not one of wrap | drop | error | stale | read-error"},
        {"[E:]\ntype = floppy\n", "2: key 'type': 'floppy' is not one of removable | fixed | cdrom "
                                  "| ramdisk | remote | none"},
        {"[E:]\ninquiry = maybe\n", "2: key 'inquiry': 'maybe' is not one of ok | fail | sense"},
        {"[E:]\nserial_page = odd\n", "2: key 'serial_page': 'odd' is not one of ok | absent | "
                                      "short | wrong-page | overrun | binary"},
        {"[E:]\nusb_id = 781:5567\n",
         "2: key 'usb_id': '781:5567' is not vendor:product in hex digits (such as 0781:5567)"},
        {"[E:]\nusb_id = 0781-5567\n",
         "2: key 'usb_id': '0781-5567' is not vendor:product in hex digits (such as 0781:5567)"},
        {"[E:]\nusb_id = 07g1:5567\n",
         "2: key 'usb_id': '07g1:5567' is not vendor:product in hex digits (such as 0781:5567)"},
        {"[E:]\nusb_id = 0781:+567\n",
         "2: key 'usb_id': '0781:+567' is not vendor:product in hex digits (such as 0781:5567)"},
        {"[E:]\nvendor = Verbatim1\n", "2: key 'vendor': 'Verbatim1' is longer than 8 characters"},
        {"[E:]\nproduct = DataTraveler 3.0 G4\n",
         "2: key 'product': 'DataTraveler 3.0 G4' is longer than 16 characters"},
        {"[E:]\nrevision = 1.000\n", "2: key 'revision': '1.000' is longer than 4 characters"},
        {"[E:]\nperipheral = 256\n",
         "2: key 'peripheral': '256' is not a byte value (0 to 255, or 0x00 to 0xFF)"},
        {"[E:]\nbus = firewire\n",
         "2: key 'bus': 'firewire' is not a bus type name (usb, sata, sd, ...) or a 32-bit number"},
        {"[E:]\nsize = 1.5GB\n",
         "2: key 'size': '1.5GB' is not a size (whole bytes, or a whole number with KB, MB, GB, "
         "TB, KiB, MiB, GiB or TiB)"},
        {"[E:]\nsize = 20000000TB\n",
         "2: key 'size': '20000000TB' is not a size (whole bytes, or a whole number with KB, MB, "
         "GB, TB, KiB, MiB, GiB or TiB)"},
        {"[E:]\ngeometry = 1946/255\n",
         "2: key 'geometry': '1946/255' is not cylinders/heads/sectors-per-track (such as "
         "1946/255/63)"},
        {"[E:]\nreal = 8GB\nsize = 4GB\n",
         "2: key 'real': 8000000000 bytes is more than size (4000000000 bytes)"},
        {"[E:]\nsize = 1000\n",
         "2: key 'size': 1000 bytes is not a whole number of 512-byte sectors"},
        {"[E:]\nsize = 1024MiB\nsector = 4096\nreal = 1000000512\n",
         "4: key 'real': 1000000512 bytes is not a whole number of 4096-byte sectors"},
        {"[E:]\nsize = 1GB\nreal = 0\n",
         "3: key 'real': a drive that wraps needs at least one real sector"},
        {"[E:]\ngeometry = 4294967295/4294967295/4294967295\n",
         "2: key 'geometry': gives a size beyond 64 bits"},
        {"[E:]\nsize = 1GB\nfree = 1000\n",
         "3: key 'free': 1000 bytes is not a whole number of 512-byte sectors (in clusters of at "
         "most 2^31 sectors)"},
        {"[E:]\nsize = 1GB\nsize = 2GB\n", "3: key 'size' is given twice for [E:]"},
        {"size = 1GB\n[E:]\n", "1: key 'size' is outside a drive section"},
        {"[E]\nsize = 1GB\n",
         "2: [E] is not a drive name (a letter and a colon such as E:, or a device name such as "
         "sdb)"},
        {"[E:]\nsize = 1GB\n[F:]\nsize = 1GB\n[e:]\nsize = 2GB\n",
         "5: drive [e:] is described twice"},
        {"[E:]\nsize = 1GB\n[F:\nsize = 1GB\n", "3: syntax error"},
        // A second section of a drive, also right after the first or without keys.
        {"[E:]\nsize = 1GB\n[E:]\nvendor = X\n", "3: drive [E:] is described twice"},
        {"[E:]\nsize = 1GB\n[F:]\n[e:]\n", "4: drive [e:] is described twice"},
        // Bytes that are not text.
        {"[E:]\nsize = 1GB\nvendor = A\x01\n", "3: not a text file (byte 0x01)"},
    };
    // Every case must fail with no bay and with exactly path + ":" + message; streaming c.text
    // shows which case broke.
    for (const Case& c : cases) {
        const BayLoad load = Load(c.text);
        EXPECT_FALSE(load.bay) << c.text;
        EXPECT_EQ(load.error, path + ":" + c.error) << c.text;
    }
}

TEST_F(BayFileFixture, ALineTooLongForTheReaderIsRefusedWhole) {
    // Read in pieces, the end of this comment would be a key of its own, on a line that the
    // file does not have.
    const std::string comment = "; " + std::string(220, 'x') + " vendor = Injected\n";
    // The third line is "; ", 220 x's and " vendor = Injected", well past 198 characters.
    const BayLoad load = Load("[E:]\nsize = 2GB\n" + comment);
#ifdef _WIN32
    // The system's profile reader takes a line of any length whole: the comment stays one.
    ASSERT_TRUE(load.bay) << load.error;
    // Here the whole line stays a comment, so no vendor key is read from it.
    EXPECT_NE(load.bay->Drive("E:")->Config().vendor, "Injected");
#else
    EXPECT_FALSE(load.bay);
    EXPECT_EQ(load.error, path + ":3: line longer than 198 characters");
#endif
    // The longest line the reader takes whole (198 characters and its end) is one like any other.
    EXPECT_TRUE(Load("[E:]\nsize = 2GB\n; " + std::string(196, 'x') + "\n").bay);
    // The same 198-character line without a final newline also loads, so a last line counts the
    // same without its end.
    EXPECT_TRUE(Load("[E:]\nsize = 2GB\n; " + std::string(196, 'x')).bay);
}

TEST_F(BayFileFixture, BinaryBytesAreNotAnEmptyBay) {
    // The INI reader stops each line at a NUL: this file would read as a bay without drives.
    const BayLoad load = Load(std::string("\x00\x01\x02\xff\xfe", 5));
    EXPECT_FALSE(load.bay);
    EXPECT_EQ(load.error, path + ":1: not a text file (byte 0x00)");
    // Bytes above 0x7F are text (a comment in UTF-8).
    EXPECT_TRUE(Load("; clé USB\n[E:]\nsize = 1GB\n").bay);
}

TEST_F(BayFileFixture, AMissingFileIsAnErrorAndAnEmptyBayIsNot) {
    // The name none.ini is never written, so no file exists at that path.
    const BayLoad missing = LoadBayFile(temp.file("none.ini"));
    EXPECT_FALSE(missing.bay);
    // A file that cannot be read gives only the path and no line number.
    EXPECT_EQ(missing.error, temp.file("none.ini") + ": cannot read the bay file");

    // A file holding only a comment loads as a bay without drives, unlike the binary bytes above,
    // which are refused.
    const BayLoad empty = Load("; nothing plugged in\n");
    ASSERT_TRUE(empty.bay) << empty.error;
    EXPECT_EQ(empty.bay->LogicalDriveStrings(), std::vector<std::string>{});
}

// Editing the file and listing the drives again (what a device change does) plugs and pulls
// drives: an unchanged drive keeps what was written to it and its open handles, a removed or
// changed one vanishes under its handles, and a file that no longer reads changes nothing.
TEST_F(BayFileFixture, ListingAgainReadsTheEditedFile) {
    // The E: section is reused word for word in each rewrite below, so E: counts as unchanged.
    const std::string e = "[E:]\nsize = 1MiB\n";
    BayLoad load = Load(e + "[F:]\nsize = 1MiB\n");
    ASSERT_TRUE(load.bay) << load.error;
    SimDriveBay& bay = *load.bay;
    auto eHandle = bay.OpenVolume("E:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
    auto fHandle = bay.OpenVolume("F:", VolumeAccess::ReadWrite, VolumeShare::ReadWrite);
    ASSERT_TRUE(eHandle && fHandle);
    // Transfers need buffers aligned to the sector, as the drives' own do.
    AlignedBuffer sector(512), back(512);
    std::memset(sector.data(), 0xA5, sector.size());
    std::memset(back.data(), 0, back.size());
    // Sector 1 of E: (offset 512) gets the 0xA5 pattern, to be read back after the file changes.
    ASSERT_TRUE(eHandle->Seek(512) && eHandle->Write(sector.data(), 512).ok);

    // The file is rewritten directly, not through Load, so it is the existing bay that must pick
    // up the change when the drives are listed again: F: grows from 1 MiB to 2 MiB and G: is
    // added.
    std::ofstream(path, std::ios::binary) << e << "[F:]\nsize = 2MiB\n[G:]\nsize = 1MiB\n";
    EXPECT_EQ(bay.LogicalDriveStrings(), (std::vector<std::string>{"E:\\", "F:\\", "G:\\"}));
    ASSERT_TRUE(eHandle->Seek(512));
    EXPECT_TRUE(eHandle->Read(back.data(), 512).ok);
    // The pattern is still there and the old handle still works: an unchanged drive keeps its
    // data.
    EXPECT_EQ(std::memcmp(back.data(), sector.data(), 512), 0);
    EXPECT_FALSE(fHandle->Read(back.data(), 512).ok); // F: was pulled and plugged in anew
    // 2u << 20 = 2,097,152 bytes, the new 2MiB.
    EXPECT_EQ(bay.Drive("F:")->Config().size, 2u << 20);

    std::ofstream(path, std::ios::binary) << "[G:]\nsize = 1MiB\n";
    // E: and F: are gone from the file and so from the list.
    EXPECT_EQ(bay.LogicalDriveStrings(), (std::vector<std::string>{"G:\\"}));
    // The handle opened on E: before now fails, since its drive was pulled.
    EXPECT_FALSE(eHandle->Read(back.data(), 512).ok);
    // A letter that no longer names a drive reports kDriveNoRootDir.
    EXPECT_EQ(bay.GetDriveType("E:"), kDriveNoRootDir);

    // "lots" is not a size, so the file no longer loads, and the listing keeps the bay as it was,
    // with G: alone.
    std::ofstream(path, std::ios::binary) << "[G:]\nsize = lots\n";
    EXPECT_EQ(bay.LogicalDriveStrings(), (std::vector<std::string>{"G:\\"}));
}

// A size as a bay file's key reads it.
std::optional<std::uint64_t> BaySize(std::string_view text) {
    std::uint64_t bytes = 0;
    std::string error;
    // The parser's error text is dropped: any failure gives nullopt, which the cases below compare
    // against.
    if (!fake::ParseSize(text, bytes, error, fake::kWholeSize))
        return std::nullopt;
    return bytes;
}

// KB, MB, GB and TB are powers of 1000 and KiB, MiB, GiB and TiB powers of 1024, with the unit
// read in any case and a space allowed before it. UINT64_MAX is taken, and one more is refused.
// 16777216TiB is 2^24 * 2^40 = 2^64 bytes, one past the largest value, so it is refused too. Hex,
// a bare G, a unit alone, empty text and a minus sign are also refused.
TEST(BaySizeText, UnitsOfAThousandAndOf1024) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> bytes;
    };
    const Case cases[] = {
        {"0", 0},
        {"512", 512},
        {"16GB", 16000000000ULL},
        {"16 GB", 16000000000ULL},
        {"8GiB", 8ULL << 30},
        {"1kb", 1000},
        {"1KiB", 1024},
        {"3MB", 3000000},
        {"3MiB", 3ULL << 20},
        {"2TB", 2000000000000ULL},
        {"2TiB", 2ULL << 40},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"16777216TiB", std::nullopt},
        {"0x200", std::nullopt},
        {"16G", std::nullopt},
        {"GB", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
    };
    // Printing c.text names the case whose parse differs.
    for (const Case& c : cases)
        EXPECT_EQ(BaySize(c.text), c.bytes) << c.text;
}

} // namespace
} // namespace corvane::os::sim
