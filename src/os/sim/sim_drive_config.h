#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fake/address_map.h"
#include "fake/counterfeit.h"
#include "fake/transfer_pace.h"
#include "fake/write_cache.h"
#include "os/bus_type.h"
#include "os/drives.h"

namespace corvane::os::sim {

// What the bay's drives share with every other fake: what happens past the real capacity,
// and the write cache's policies.
using fake::Beyond;
using fake::CachePolicy;
using fake::CacheScope;

// What a simulated user does when the program asks for the drive to be unplugged and plugged
// in again.
enum class ReplugPlay {
    None,  // nothing: the drive stays as it is
    Same,  // the drive goes away and comes back, its volatile cache emptied by the power-off
    Other, // the drive goes away and a different drive (another serial) comes in its place
    Never, // the drive goes away and nothing comes back
};

// What a sector holds before anything is written to it.
enum class Content {
    Random, // bytes that no test writes, fixed for the sector: what a used stick holds
    Zeros,
};

// How the drive answers an INQUIRY.
enum class InquiryAnswer {
    Ok,    // the standard data
    Fail,  // the request itself fails
    Sense, // the request succeeds but the drive returns sense data (no medium)
};

// How the drive answers a request for its unit serial number page.
enum class SerialPage {
    Ok,        // the page, holding the serial (an empty serial: the page is not supported)
    Absent,    // the page is not supported: sense data, illegal request
    Short,     // two bytes only
    WrongPage, // the serial under another page code
    Overrun,   // a page length past the bytes returned
    Binary,    // a control byte in the middle of the serial
};

// Sectors first to last, both included.
struct SectorRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool operator==(const SectorRange&) const = default;
};

// True when any range holds a sector of [first, first + count).
inline bool Touches(const std::vector<SectorRange>& ranges, std::uint64_t first,
                    std::uint64_t count) {
    for (const SectorRange& r : ranges) {
        if (count != 0 && r.first < first + count && r.last >= first)
            return true;
    }
    return false;
}

struct Chs {
    std::uint64_t cylinders = 0;
    std::uint32_t heads = 0;
    std::uint32_t sectorsPerTrack = 0;
    bool operator==(const Chs&) const = default;
};

// One simulated drive as a bay file describes it. An empty vendor, product or revision leaves
// that INQUIRY field zero-filled, as a device that reports no identity does.
struct SimDriveConfig {
    std::string name; // "E:" or a device name such as "sdb"
    std::string vendor = "Generic";
    std::string product = "Flash Disk";
    std::string revision = "1.00";
    std::uint8_t peripheral = 0;
    InquiryAnswer inquiry = InquiryAnswer::Ok;
    std::string serial; // the unit serial number; empty: the drive has none
    SerialPage serialPage = SerialPage::Ok;
    // The USB device the drive sits on, as the system would name it; nullopt: not told.
    std::optional<UsbDeviceIdentity> usb;
    DriveType type = kDriveRemovable;
    std::int32_t bus = kBusUsb;
    std::uint32_t sector = 512;
    std::uint64_t size = 0;      // the capacity the drive claims, in bytes
    std::optional<Chs> geometry; // default: size / sector cylinders of one head and one sector
    std::optional<std::uint64_t> real; // bytes really stored; default: size
    Beyond beyond = Beyond::Wrap;
    std::uint64_t free = 0; // free bytes of the drive's file system
    Content content = Content::Random;

    // What failing and counterfeit drives do besides their capacity.
    // Recent writes, by sector, served to reads until pushed out by later ones.
    std::uint32_t cacheSectors = 0;
    CachePolicy cachePolicy = CachePolicy::Fifo;
    CacheScope cacheScope = CacheScope::All;
    // Addresses repeat with this period (bytes): sector s is sector s mod period, which the
    // real capacity and `beyond` then treat as any other. With real below it, a chain.
    std::optional<std::uint64_t> period;
    // Transfers that touch these sectors fail with an I/O error.
    std::vector<SectorRange> readErrors;
    std::vector<SectorRange> writeErrors;
    // A transfer that reaches any of these sectors stops before the first of them and reports
    // the sectors moved until then (none when it starts on one).
    std::vector<SectorRange> shortTransfers;
    // After this many transfers the drive is gone: every later call fails.
    std::optional<std::uint64_t> vanishAfter;
    // Every transfer takes this long.
    std::uint32_t delayMicroseconds = 0;
    // Keeps only the most recent this many bytes written, wherever they were written (a
    // remapping fake): a sector whose last write is older reads as zeros, or with remapStale as
    // what it held before it was ever written.
    std::optional<std::uint64_t> remap;
    bool remapStale = false;
    // A cache that answers reads until power-off (as large as the drive) for the writes the
    // flash drops, or for every write; and what the user does when asked to re-plug the drive.
    fake::VolatileCache volatileCache = fake::VolatileCache::None;
    ReplugPlay replug = ReplugPlay::None;
    // How long reads and writes take besides delayMicroseconds: rates, the cost of a transfer
    // in line or elsewhere, stalls, and a drop to a crawl past a point.
    fake::PaceModel readPace;
    fake::PaceModel writePace;
    // The time a transfer takes is only added to the bay's clock (sim_clock.h), with no wait:
    // a measurement of the drive is then exact and takes no time.
    bool paceOnClock = false;
    // The volume lock is refused.
    bool lockRefused = false;
    // The geometry request fails.
    bool geometryFails = false;

    bool operator==(const SimDriveConfig&) const = default;

    std::uint64_t RealBytes() const { return real.value_or(size); }
    Chs Geometry() const { return geometry.value_or(Chs{size / sector, 1, 1}); }
    // The product of the geometry: the size the tool reads from the drive.
    std::uint64_t GeometryBytes() const {
        const Chs chs = Geometry();
        return chs.cylinders * chs.heads * chs.sectorsPerTrack * sector;
    }
    // The volume takes transfers over everything the drive claims: its size, or the product of
    // a geometry that reports more.
    std::uint64_t VolumeBytes() const { return std::max(size, GeometryBytes()); }
};

} // namespace corvane::os::sim
