// Where the one partition on a fake goes: aligned to 4 MiB erase units, a whole unit below the
// end of the verified area, never past what the drive reports or an MBR entry can hold.
#include <gtest/gtest.h>

#include <array>

#include "drives/partition_plan.h"

namespace corvane {
namespace {

constexpr std::uint64_t MiB = 1ull << 20;
constexpr std::uint64_t GiB = 1ull << 30;

struct PlanCase {
    const char* name;
    std::uint64_t verified;
    std::uint64_t drive;
    std::uint32_t sector;
    std::uint64_t wantStart; // bytes; 0 when refused
    std::uint64_t wantEnd;   // bytes, exclusive
};

TEST(PartitionPlan, PlacesOnePartitionInsideTheVerifiedArea) {
    const PlanCase cases[] = {
        {"limbo past 3 GiB, 512", 3 * GiB, 16'000'000'000, 512, 4 * MiB, 3 * GiB - 4 * MiB},
        {"limbo past 3 GiB, 4096", 3 * GiB, 16'000'000'000, 4096, 4 * MiB, 3 * GiB - 4 * MiB},
        // One sector short of a whole unit loses that unit as well: the margin is whole.
        {"3 GiB less one sector", 3 * GiB - 512, 16'000'000'000, 512, 4 * MiB, 3 * GiB - 8 * MiB},
        {"unaligned 7.45 GB", 7'450'000'000, 64'000'000'000, 512, 4 * MiB, 7'444'889'600},
        {"exactly the floor", 32 * MiB, 64 * GiB, 512, 4 * MiB, 28 * MiB},
        {"one sector under the floor", 32 * MiB - 512, 64 * GiB, 512, 0, 0},
        {"a 4096-byte sector under the floor", 32 * MiB - 4096, 64 * GiB, 4096, 0, 0},
        // A claim larger than the drive is held to the drive.
        {"verified beyond the drive", 64 * GiB, 1 * GiB, 512, 4 * MiB, 1 * GiB - 4 * MiB},
        // A part of a sector does not count: 32 MiB + 100 bytes is 32 MiB.
        {"a part sector", 32 * MiB + 100, 64 * GiB, 512, 4 * MiB, 28 * MiB},
        // An MBR entry ends at 2^32 sectors: 2 TiB of 512-byte sectors, 16 TiB of 4096.
        {"past the MBR limit, 512", 3000 * GiB, 4000 * GiB, 512, 4 * MiB, 2048 * GiB},
        {"4 TB within the MBR limit of 4096", 3000 * GiB, 4000 * GiB, 4096, 4 * MiB,
         3000 * GiB - 4 * MiB},
        {"sectors of 520 bytes", 3 * GiB, 16 * GiB, 520, 0, 0},
        {"sectors of 8 MiB", 3 * GiB, 16 * GiB, 8 * MiB, 0, 0},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::optional<PartitionPlan> plan = PlanPartition(c.verified, c.drive, c.sector, why);
        if (c.wantStart == 0) {
            EXPECT_FALSE(plan);
            EXPECT_FALSE(why.empty());
            continue;
        }
        ASSERT_TRUE(plan) << why;
        EXPECT_EQ(plan->StartBytes(), c.wantStart);
        EXPECT_EQ(plan->EndBytes(), c.wantEnd);
        EXPECT_EQ(plan->StartBytes() % kEraseUnitBytes, 0u);
        EXPECT_EQ(plan->EndBytes() % kEraseUnitBytes, 0u);
        // A whole erase unit lies between the partition's last sector and the last good one.
        EXPECT_LE(plan->EndBytes() + kEraseUnitBytes, plan->verifiedBytes);
        EXPECT_LE(plan->firstSector + plan->sectors, 0x1'0000'0000ull);
    }
}

TEST(PartitionPlan, RefusalSaysTheAreaAndTheFloor) {
    std::string why;
    EXPECT_FALSE(PlanPartition(31 * MiB, 64 * GiB, 512, why));
    EXPECT_EQ(why, "its verified area of 31.00 MiB is under 32 MiB, too small for a partition");
}

std::array<std::uint8_t, 512> Mbr() {
    std::array<std::uint8_t, 512> s{};
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

void PutEntry(std::array<std::uint8_t, 512>& s, int index, std::uint8_t type, std::uint32_t first,
              std::uint32_t count) {
    std::uint8_t* e = s.data() + 446 + 16 * index;
    e[4] = type;
    for (int i = 0; i < 4; ++i) {
        e[8 + i] = static_cast<std::uint8_t>(first >> (8 * i));
        e[12 + i] = static_cast<std::uint8_t>(count >> (8 * i));
    }
}

TEST(PartitionPlan, ReadsTheUsedEntriesOfAnMbr) {
    auto s = Mbr();
    PutEntry(s, 0, 0x07, 8192, 0xFFFFE000u);
    PutEntry(s, 2, 0x0C, 1, 0); // no sectors: unused
    const auto parts = ParseMbr(s);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 1u);
    EXPECT_EQ((*parts)[0].type, 0x07);
    EXPECT_EQ((*parts)[0].firstSector, 8192u);
    EXPECT_EQ((*parts)[0].sectors, 0xFFFFE000u);

    s[511] = 0;
    EXPECT_FALSE(ParseMbr(s));
    EXPECT_FALSE(ParseMbr(std::span<const std::uint8_t>(Mbr().data(), 256)));
}

TEST(PartitionPlan, WritesAnMbrThatReadsBackAsThePlan) {
    std::string why;
    for (const std::uint32_t sector : {512u, 4096u}) {
        // 3 TiB of 4096-byte sectors: LBA fields only, the CHS fields at their largest.
        const auto plan = PlanPartition(3000 * GiB, 4000 * GiB, sector, why);
        ASSERT_TRUE(plan) << why;
        const std::vector<std::uint8_t> mbr = MbrSector(*plan, kMbrTypeFat32, 0x12345678);
        ASSERT_EQ(mbr.size(), sector);
        const auto parts = ParseMbr(mbr);
        ASSERT_TRUE(parts);
        ASSERT_EQ(parts->size(), 1u);
        EXPECT_EQ((*parts)[0].type, kMbrTypeFat32);
        EXPECT_EQ((*parts)[0].firstSector, plan->firstSector);
        EXPECT_EQ((*parts)[0].sectors, plan->sectors);
        EXPECT_EQ(mbr[440], 0x78);
        EXPECT_EQ(mbr[446], 0); // not marked bootable
        // The entry's last CHS address: 1023/254/63, as for any entry past 8 GB.
        EXPECT_EQ(mbr[446 + 5], 254);
        EXPECT_EQ(mbr[446 + 6], 0xFF);
        EXPECT_EQ(mbr[446 + 7], 0xFF);
    }
    // The first sector of a partition at 4 MiB of 512-byte sectors: sector 8192 is cylinder 0,
    // head 130, sector 3.
    const auto small = PlanPartition(1 * GiB, 1 * GiB, 512, why);
    ASSERT_TRUE(small);
    const std::vector<std::uint8_t> mbr = MbrSector(*small, kMbrTypeExfat, 1);
    EXPECT_EQ(mbr[446 + 1], 130);
    EXPECT_EQ(mbr[446 + 2], 3);
    EXPECT_EQ(mbr[446 + 3], 0);
}

} // namespace
} // namespace corvane
