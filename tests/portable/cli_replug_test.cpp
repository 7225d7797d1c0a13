// The re-plug check on bay drives: the user's unplug and re-plug played by the bay's device
// watch, after a Quick Test that passed.
#include <gtest/gtest.h>

#include <cstdio>

#include "hosts/cli/cli_drive.h"
#include "hosts/cli/cli_hardware_identity.h"
#include "hosts/cli/cli_replug.h"
#include "hosts/cli/cli_test_run.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_device_watch.h"
#include "os/sim/sim_system.h"

namespace corvane {
namespace {

using cli::ReplugOutcome;
using cli::ReplugResult;
using os::sim::ReplugPlay;
using os::sim::SimDriveConfig;

constexpr std::uint64_t kMiB = 1024 * 1024;

SimDriveConfig Drive(ReplugPlay play, fake::VolatileCache cache) {
    SimDriveConfig d;
    d.name = "E:";
    d.serial = "AA0001";
    d.size = 64 * kMiB;
    d.real = 8 * kMiB;
    d.beyond = fake::Beyond::Drop;
    d.volatileCache = cache;
    d.replug = play;
    return d;
}

class CliReplugTest : public ::testing::Test {
protected:
    void SetUp() override {
        out_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
    }
    void TearDown() override { std::fclose(out_); }

    // A Quick Test of E:, then the check with a wait of a second.
    ReplugResult TestAndReplug(const SimDriveConfig& drive) {
        auto bay = std::make_unique<os::sim::SimDriveBay>(std::vector<SimDriveConfig>{drive});
        bay_ = bay.get();
        platform_.drives = std::move(bay);
        platform_.system = std::make_unique<os::sim::SimSystem>();
        platform_.openDeviceWatch = [this] { return os::sim::OpenSimDeviceWatch(*bay_, nullptr); };
        cli::CliConsole console(out_, cli::StatusLine::Off, false);
        cli::DriveIdentity identity = cli::IdentifyDrive(*platform_.drives, nullptr, "E:");
        identity.hardware = cli::ReadHardwareIdentity(*platform_.drives, *platform_.system, "E:");
        const std::atomic<bool> interrupted{false};
        cli::TestRunOptions options;
        options.answers = cli::TestAnswers{false, {}};
        report_ = cli::RunDriveTests(platform_, console, {identity}, options, interrupted).at(0);
        EXPECT_EQ(report_.modeVerdict(), cli::Verdict::Genuine);
        return cli::RunReplugCheck(platform_, console, report_, std::chrono::seconds(1),
                                   interrupted);
    }

    std::string Output() {
        std::rewind(out_);
        std::string text;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out_)) > 0;)
            text.append(chunk, n);
        return text;
    }

    os::Platform platform_;
    os::sim::SimDriveBay* bay_ = nullptr;
    cli::DriveReport report_;
    std::FILE* out_ = nullptr;
};

// The Quick Test passes either drive; only the re-plug tells the one that kept its data in RAM.
TEST_F(CliReplugTest, ADriveThatKeepsDataInRamLosesItAtTheReplug) {
    const ReplugResult volatileDrive =
        TestAndReplug(Drive(ReplugPlay::Same, fake::VolatileCache::Lost));
    EXPECT_EQ(volatileDrive.outcome, ReplugOutcome::DataLost);
    // The blocks past the 8 MiB of flash: 7 of the 8 the Quick Test wrote on 64 MiB.
    EXPECT_EQ(volatileDrive.blocksRead, 8U);
    EXPECT_EQ(volatileDrive.blocksLost, 7U);
    EXPECT_EQ(volatileDrive.bytesLost, 7U * 4 * 512);
    EXPECT_EQ(volatileDrive.backAs, "E:");

    SimDriveConfig genuine = Drive(ReplugPlay::Same, fake::VolatileCache::None);
    genuine.real.reset();
    const ReplugResult kept = TestAndReplug(genuine);
    EXPECT_EQ(kept.outcome, ReplugOutcome::Kept);
    EXPECT_EQ(kept.blocksLost, 0U);
    EXPECT_EQ(kept.blocksRead, 8U);
}

// Another stick in its place (the same name, another serial) is named and never read; the
// wait then ends as for a drive that did not come back.
TEST_F(CliReplugTest, ADifferentDriveIsNamedAndLeftAlone) {
    const ReplugResult r = TestAndReplug(Drive(ReplugPlay::Other, fake::VolatileCache::Lost));
    EXPECT_EQ(r.outcome, ReplugOutcome::NotBack);
    EXPECT_EQ(r.blocksRead, 0U);
    ASSERT_EQ(r.others.size(), 1U);
    EXPECT_NE(r.others[0].find("AA0001X"), std::string::npos) << r.others[0];
    const std::shared_ptr<os::sim::SimDrive> standIn = bay_->Drive("E:");
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->Config().serial, "AA0001X");
    EXPECT_EQ(standIn->Transfers(), 0U);
    EXPECT_EQ(standIn->StoredBytes(), 0U);
    EXPECT_NE(Output().find("is a different drive from E:"), std::string::npos) << Output();
}

// No drive back in time, or never unplugged: the check says which, and is no pass.
TEST_F(CliReplugTest, TheWaitEndsAtItsTimeout) {
    const struct {
        ReplugPlay play;
        const char* detail;
    } cases[] = {
        {ReplugPlay::Never, "E: did not come back within 1 s"},
        {ReplugPlay::None, "E: was not unplugged within 1 s"},
    };
    for (const auto& c : cases) {
        const ReplugResult r = TestAndReplug(Drive(c.play, fake::VolatileCache::Lost));
        EXPECT_EQ(r.outcome, ReplugOutcome::NotBack);
        EXPECT_EQ(r.detail, c.detail);
        report_.replug = r;
        EXPECT_EQ(report_.verdict(), cli::Verdict::NotTested);
        EXPECT_EQ(report_.exitCode(), cli::kExitNoTest);
    }
}

} // namespace
} // namespace corvane
