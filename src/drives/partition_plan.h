#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

// The erase unit most flash drives write in: a partition that starts and ends on one never
// shares a unit with the table or with the unreliable area above it.
inline constexpr std::uint64_t kEraseUnitBytes = 4ull << 20;
// Below this a verified area holds too little to be worth a table and a file system.
inline constexpr std::uint64_t kSmallestFixBytes = 32ull << 20;

// One partition inside the verified area of a drive, in its logical sectors.
struct PartitionPlan {
    std::uint32_t sectorSize = 0;
    std::uint64_t firstSector = 0;
    std::uint64_t sectors = 0;
    // The verified area the plan keeps below (whole sectors from the start of the drive).
    std::uint64_t verifiedBytes = 0;

    std::uint64_t StartBytes() const { return firstSector * sectorSize; }
    std::uint64_t Bytes() const { return sectors * sectorSize; }
    std::uint64_t EndBytes() const { return StartBytes() + Bytes(); }
    std::uint64_t LastSector() const { return firstSector + sectors - 1; }
};

// The partition for a drive whose first verifiedBytes hold their data: from the first erase
// unit (the table lives in the unit before it) to the last whole erase unit that ends at least
// one erase unit below the end of the verified area, within what an MBR entry can address.
// nullopt with why set (a line without the drive's name) when no such partition can be made.
std::optional<PartitionPlan> PlanPartition(std::uint64_t verifiedBytes, std::uint64_t driveBytes,
                                           std::uint32_t sectorSize, std::string& why);

// The partition type of an MBR entry for each file system the fix makes.
inline constexpr std::uint8_t kMbrTypeExfat = 0x07;
inline constexpr std::uint8_t kMbrTypeFat32 = 0x0C; // FAT32 addressed by LBA

// The first sector of the drive (sectorSize bytes) holding an MBR with plan's partition alone,
// of type, and diskId as the disk's signature.
std::vector<std::uint8_t> MbrSector(const PartitionPlan& plan, std::uint8_t type,
                                    std::uint32_t diskId);

// One used entry of an MBR partition table.
struct MbrPartition {
    std::uint8_t type = 0;
    std::uint64_t firstSector = 0;
    std::uint64_t sectors = 0;
};

// The used entries of the MBR in the first sector of a drive (at least 512 bytes); nullopt
// when the sector carries no MBR signature.
std::optional<std::vector<MbrPartition>> ParseMbr(std::span<const std::uint8_t> sector);

} // namespace corvane
