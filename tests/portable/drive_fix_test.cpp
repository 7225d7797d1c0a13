// The fix's shared steps on a drive of the simulated bay, with a formatter that makes nothing:
// what reaches the drive, what the system's formatter is told, and what the user is told when a
// step fails. The Linux and Windows builds run the same steps; only the formatter differs.
#include <gtest/gtest.h>

#include <cstring>

#include "base/aligned_buffer.h"
#include "drives/partition_plan.h"
#include "hosts/drive_fix.h"
#include "os/sim/sim_bay.h"

namespace corvane {
namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint64_t kMiB = 1ull << 20;

// Records what it is asked and answers as a system that placed the partition where the
// table says, or fails with error.
class FakeFormatter : public os::IFormatter {
public:
    os::FormatOutcome FormatExfat(const std::string&,
                                  const std::function<void(const std::string&)>&) override {
        ADD_FAILURE() << "the fix never formats the whole drive";
        return {};
    }
    std::optional<std::string> CannotPartition(const std::string&) override { return std::nullopt; }
    os::FormatOutcome FormatNewPartition(const std::string& drive,
                                         const os::PartitionLayout& layout,
                                         const std::function<void(const std::string&)>&) override {
        calls.push_back(drive);
        given = layout;
        os::FormatOutcome outcome;
        outcome.device = drive;
        outcome.partition = drive + "p1";
        if (!error.empty()) {
            outcome.error = error;
            return outcome;
        }
        outcome.done = true;
        outcome.startBytes = layout.firstSector * kSector;
        outcome.bytes = layout.sectors * kSector;
        return outcome;
    }

    std::vector<std::string> calls;
    os::PartitionLayout given;
    std::string error;
};

// A "256 MiB" drive that keeps its first 64 MiB, and what it does past them.
struct FixBench {
    explicit FixBench(fake::Beyond beyond) {
        os::sim::SimDriveConfig drive;
        drive.name = "disk1";
        drive.size = 256 * kMiB;
        drive.real = 64 * kMiB;
        drive.beyond = beyond;
        auto bay = std::make_unique<os::sim::SimDriveBay>(std::vector{drive});
        sim = bay.get();
        platform.drives = std::move(bay);
        auto made = std::make_unique<FakeFormatter>();
        formatter = made.get();
        platform.formatter = std::move(made);
    }

    std::vector<std::uint8_t> Sector(std::uint64_t sector) {
        AlignedBuffer buffer(kSector);
        sim->Drive("disk1")->Read(sector * kSector, buffer.data(), kSector);
        return {buffer.data(), buffer.data() + kSector};
    }

    FixReport Fix(std::uint64_t verifiedBytes) {
        std::string why;
        const std::optional<PartitionPlan> plan =
            PlanPartition(verifiedBytes, 256 * kMiB, kSector, why);
        EXPECT_TRUE(plan) << why;
        return FixDrive(platform, "disk1", os::TargetPin{"disk1", "pinned-identity"}, *plan,
                        os::FileSystemKind::Exfat, [](const std::string&) {});
    }

    os::Platform platform;
    os::sim::SimDriveBay* sim = nullptr;
    FakeFormatter* formatter = nullptr;
};

TEST(DriveFix, WritesTheTableTheFormatterIsToldOf) {
    FixBench bench(fake::Beyond::Wrap);
    const std::vector<std::uint8_t> unitBefore = bench.Sector(2048); // 1 MiB: the usual start
    ASSERT_NE(unitBefore, std::vector<std::uint8_t>(kSector, 0)) << "the bay's content is random";

    const FixReport report = bench.Fix(64 * kMiB);
    ASSERT_TRUE(report.done) << report.text;
    EXPECT_FALSE(report.refused);
    EXPECT_EQ(bench.formatter->calls, std::vector<std::string>{"disk1"});

    const std::vector<std::uint8_t> first = bench.Sector(0);
    const auto parts = ParseMbr(first);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 1u);
    EXPECT_EQ(parts->front().type, kMbrTypeExfat);
    // The formatter that writes the table again (Windows) gives it what was written: the same
    // place, the same disk signature, and the identity of the device confirmed.
    const os::PartitionLayout& given = bench.formatter->given;
    EXPECT_EQ(given.firstSector, parts->front().firstSector);
    EXPECT_EQ(given.sectors, parts->front().sectors);
    std::uint32_t signature = 0;
    std::memcpy(&signature, first.data() + 440, sizeof signature);
    EXPECT_EQ(given.diskId, signature);
    EXPECT_EQ(given.identity, "pinned-identity");
    // The old volume's start in the table's erase unit is wiped.
    EXPECT_EQ(bench.Sector(2048), std::vector<std::uint8_t>(kSector, 0));
    EXPECT_NE(report.text.find("now holds one partition, disk1p1"), std::string::npos);
}

TEST(DriveFix, AnAreaTheDriveDoesNotKeepIsRefusedBeforeTheTable) {
    FixBench bench(fake::Beyond::Drop);
    const std::vector<std::uint8_t> firstBefore = bench.Sector(0);

    const FixReport report = bench.Fix(128 * kMiB); // twice what it keeps
    EXPECT_TRUE(report.refused);
    EXPECT_FALSE(report.done);
    EXPECT_NE(report.text.find("no table was written"), std::string::npos) << report.text;
    EXPECT_TRUE(bench.formatter->calls.empty());
    EXPECT_EQ(bench.Sector(0), firstBefore);
}

TEST(DriveFix, AFailedFormatterIsToldAsTheFailureItIs) {
    FixBench bench(fake::Beyond::Wrap);
    bench.formatter->error = "IOCTL_DISK_CREATE_DISK on disk1 failed (error 50)";

    const FixReport report = bench.Fix(64 * kMiB);
    EXPECT_FALSE(report.done);
    EXPECT_FALSE(report.refused); // the table was written: the user must know the drive changed
    EXPECT_NE(report.text.find("IOCTL_DISK_CREATE_DISK on disk1 failed (error 50)"),
              std::string::npos)
        << report.text;
    EXPECT_EQ(report.text.find("now holds"), std::string::npos) << report.text;
}

} // namespace
} // namespace corvane
