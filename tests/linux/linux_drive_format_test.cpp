// Formatting for use, and the file system of a fixed drive's new partition, refuse what is not
// a whole block device before any tool runs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "os/linux/linux_drive_format.h"
#include "os/linux/linux_program.h"

namespace corvane::os::linux_os {
namespace {

TEST(DriveFormat, RefusesWhatIsNoWholeBlockDeviceWithoutRunningATool) {
    const std::string file = ::testing::TempDir() + "corvane-not-a-drive.img";
    std::ofstream(file) << "data";
    // Looks for a partition name in /proc/partitions, where the name is the last field of each
    // line. The header's last field has no digit at its end, and an empty line yields an empty
    // name, so neither is picked. Only an sd name ending in a digit counts; with none, the
    // whole-drive case is left out.
    const std::string partition = [] {
        // A partition of this machine's disks, if any is visible.
        std::ifstream parts("/proc/partitions");
        std::string line;
        while (std::getline(parts, line)) {
            const std::string name = line.substr(line.find_last_of(' ') + 1);
            if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())) &&
                name.rfind("loop", 0) != 0 && name.rfind("sd", 0) == 0)
                return name;
        }
        return std::string();
    }();
    // Each drive is paired with the reason its refusal must contain; a name that exists nowhere
    // must be refused as no block device too.
    std::vector<std::pair<std::string, std::string>> cases = {
        {file, " is not a block device"}, {"no-such-drive-here", " is not a block device"}};
    if (!partition.empty())
        cases.push_back({partition, " is not a whole drive"});
    for (const auto& [drive, why] : cases) {
        // Collects every line the tools would print; staying empty shows no tool was started.
        std::vector<std::string> logged;
        const DriveFormatResult result =
            FormatDriveExfat(drive, [&](const std::string& line) { logged.push_back(line); });
        EXPECT_FALSE(result.done) << drive;
        EXPECT_NE(result.error.find(why), std::string::npos) << result.error;
        // The text after << is built only when the check fails, so front() is read only when
        // logged holds a line.
        EXPECT_TRUE(logged.empty()) << drive << ": " << logged.front();
        // The fix's steps refuse it the same way, before the kernel is asked anything.
        const std::optional<std::string> cannot = CannotPartition(drive);
        ASSERT_TRUE(cannot) << drive;
        // substr(1) drops the leading space, so the bare reason must appear in CannotPartition's
        // text.
        EXPECT_NE(cannot->find(why.substr(1)), std::string::npos) << *cannot;
        // The same logged vector is reused; the check above already required it to be empty.
        const DriveFormatResult fresh =
            FormatNewPartition(drive, PartitionLayout{8192, 8192, FileSystemKind::Exfat},
                               [&](const std::string& line) { logged.push_back(line); });
        EXPECT_FALSE(fresh.done) << drive;
        EXPECT_NE(fresh.error.find(why), std::string::npos) << fresh.error;
        EXPECT_TRUE(logged.empty()) << drive << ": " << logged.front();
    }
}

TEST(DriveFormat, ProgramsRunWithTheirInputAndTheirOutputAndStatusKept) {
    const std::string shell = FindProgram("sh");
    ASSERT_FALSE(shell.empty());
    // cat copies the given input to standard output, then oops goes to standard error. The output
    // holds both, in that order, and exit status 3 comes back unchanged.
    const ProgramRun run = RunProgram({shell, "-c", "cat; echo oops >&2; exit 3"}, "type=7\n");
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.output, "type=7\noops\n");
    EXPECT_TRUE(FindProgram("no-such-program-anywhere").empty());
    // A path that names no program gives started false rather than an exit status.
    EXPECT_FALSE(RunProgram({"/no/such/program"}, "").started);
}

} // namespace
} // namespace corvane::os::linux_os
