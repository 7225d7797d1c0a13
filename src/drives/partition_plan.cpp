/*
 * Plans the single partition placed in a drive's verified area, and builds and reads the MBR
 * sector that describes it. PlanPartition checks the sector size, limits the verified bytes to the
 * drive's size and aligns the partition to 4 MiB erase units. MbrSector writes a plan into a
 * sector with one entry and the disk signature, and ParseMbr reads back the used entries of any
 * MBR sector. The helpers encode the table's fixed layout: the signature at 440, 16-byte entries
 * from 446, and 0x55 0xAA at 510.
 */
#include "drives/partition_plan.h"

#include <cstdio>

namespace corvane {
namespace {

// An MBR entry holds its first sector and its length in 32 bits each.
constexpr std::uint64_t kMbrSectorLimit = 0xFFFFFFFFull;

// 1 << 20 is one MiB, so 33554432 bytes read "32.00 MiB".
std::string MiBText(std::uint64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f MiB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

// Least significant byte first, the order in which the table stores its 32-bit fields.
std::uint32_t Little32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutLittle32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The cylinder, head and sector of a sector in the geometry every BIOS-era reader assumes (255
// heads, 63 sectors a track), or the largest such address for a sector past it, as tables mark
// entries that only their LBA fields can place.
void PutChs(std::uint8_t* p, std::uint64_t lba) {
    constexpr std::uint64_t kHeads = 255, kTrack = 63;
    // For sector 8192: 8192 / 16065 gives cylinder 0, 8192 / 63 = 130 gives head 130, and 8192 %
    // 63 + 1 gives sector 3.
    std::uint64_t cylinder = lba / (kHeads * kTrack);
    std::uint64_t head = lba / kTrack % kHeads;
    std::uint64_t sector = lba % kTrack + 1;
    if (cylinder > 1023) {
        cylinder = 1023;
        head = 254;
        sector = 63;
    }
    p[0] = static_cast<std::uint8_t>(head);
    // The sector number takes the low six bits, and the top two bits of the ten-bit cylinder fill
    // bits 6 and 7.
    p[1] = static_cast<std::uint8_t>(sector | (cylinder >> 8 & 0x3) << 6);
    p[2] = static_cast<std::uint8_t>(cylinder & 0xFF);
}

} // namespace

std::vector<std::uint8_t> MbrSector(const PartitionPlan& plan, std::uint8_t type,
                                    std::uint32_t diskId) {
    // Sectors under 512 bytes still get 512 so that the signature at 510 and 511 fits; everything
    // not set below stays zero.
    std::vector<std::uint8_t> sector(plan.sectorSize < 512 ? 512 : plan.sectorSize, 0);
    PutLittle32(sector.data() + 440, diskId);
    std::uint8_t* entry = sector.data() + 446;
    PutChs(entry + 1, plan.firstSector);
    entry[4] = type;
    PutChs(entry + 5, plan.LastSector());
    // PlanPartition caps the end at 2^32 sectors, so these narrowings keep the values of the plans
    // it makes.
    PutLittle32(entry + 8, static_cast<std::uint32_t>(plan.firstSector));
    PutLittle32(entry + 12, static_cast<std::uint32_t>(plan.sectors));
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return sector;
}

std::optional<PartitionPlan> PlanPartition(std::uint64_t verifiedBytes, std::uint64_t driveBytes,
                                           std::uint32_t sectorSize, std::string& why) {
    // Accepts powers of two from 512 up to 4 MiB; 256, 520 and 8 MiB are all refused.
    if (sectorSize < 512 || (sectorSize & (sectorSize - 1)) != 0 ||
        kEraseUnitBytes % sectorSize != 0) {
        why = "its sectors of " + std::to_string(sectorSize) +
              " bytes do not divide an erase unit of 4 MiB";
        return std::nullopt;
    }
    // Only what the drive has and whole sectors of it count.
    std::uint64_t verified = verifiedBytes < driveBytes ? verifiedBytes : driveBytes;
    verified -= verified % sectorSize;
    if (verified < kSmallestFixBytes) {
        why = "its verified area of " + MiBText(verified) +
              " is under 32 MiB, too small for a partition";
        return std::nullopt;
    }
    // One erase unit is removed before rounding down: 101 MiB verified gives an end of 96 MiB. The
    // 32 MiB minimum still leaves 24 MiB between the first unit and the end, so the subtraction
    // below cannot wrap.
    std::uint64_t end = (verified - kEraseUnitBytes) / kEraseUnitBytes * kEraseUnitBytes;
    const std::uint64_t mbrEnd = (kMbrSectorLimit + 1) * sectorSize;
    // mbrEnd is 2^32 sectors in bytes, which is 2 TiB with 512-byte sectors; it is rounded down to
    // whole erase units.
    if (end > mbrEnd)
        end = mbrEnd / kEraseUnitBytes * kEraseUnitBytes;
    PartitionPlan plan;
    plan.sectorSize = sectorSize;
    plan.verifiedBytes = verified;
    // The table keeps the first erase unit to itself: with 512-byte sectors the partition starts
    // at sector 8192.
    plan.firstSector = kEraseUnitBytes / sectorSize;
    plan.sectors = (end - kEraseUnitBytes) / sectorSize;
    return plan;
}

std::optional<std::vector<MbrPartition>> ParseMbr(std::span<const std::uint8_t> sector) {
    // Shorter spans are refused before any entry is read, so the fixed offsets up to 511 stay in
    // bounds.
    if (sector.size() < 512 || sector[510] != 0x55 || sector[511] != 0xAA)
        return std::nullopt;
    std::vector<MbrPartition> used;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* entry = sector.data() + 446 + 16 * i;
        MbrPartition p;
        p.type = entry[4];
        p.firstSector = Little32(entry + 8);
        p.sectors = Little32(entry + 12);
        // Only entries with a nonzero type and a nonzero length count, so the result may hold
        // fewer than four entries, or none.
        if (p.type != 0 && p.sectors != 0)
            used.push_back(p);
    }
    return used;
}

} // namespace corvane
