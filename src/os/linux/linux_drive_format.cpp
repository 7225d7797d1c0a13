#include "os/linux/linux_drive_format.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <thread>
#include <vector>

#include "os/linux/linux_program.h"
#include "os/linux/linux_sysfs.h"

namespace corvane::os::linux_os {
namespace {

// The kernel makes the new partition's device node (devtmpfs) soon after sfdisk has told it of
// the new table; a udev daemon, where one runs, may take a moment longer.
constexpr auto kPartitionWait = std::chrono::milliseconds(3000);
constexpr auto kPartitionPoll = std::chrono::milliseconds(100);

// The table sfdisk writes: DOS label, one partition from the first aligned sector to the end,
// of the type that exFAT volumes carry.
constexpr const char* kPartitionScript = "label: dos\ntype=7\n";

bool IsBlockDevice(const std::string& path, dev_t* number = nullptr) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    if (number != nullptr)
        *number = st.st_rdev;
    return true;
}

// The device node of the first partition of the disk in sysfs folder diskDir, once both the
// partition and its node exist.
std::string FirstPartitionNode(const std::string& diskDir) {
    for (const std::string& dir : PartitionDirs(diskDir)) {
        if (ReadAttribute(dir + "/partition") != "1")
            continue;
        const std::string node = "/dev/" + BaseName(dir);
        return IsBlockDevice(node) ? node : "";
    }
    return "";
}

std::string WaitForFirstPartition(const std::string& diskDir, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::string node;
    while ((node = FirstPartitionNode(diskDir)).empty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPartitionPoll);
    return node;
}

// Runs one tool; its command line and output go to log. Empty when it succeeded, else why not.
std::string RunStep(const std::string& program, const std::string& package,
                    std::vector<std::string> args, const std::string& input,
                    const std::function<void(const std::string&)>& log) {
    const std::string path = FindProgram(program);
    if (path.empty())
        return program + " is not installed (it comes with the package " + package + ").";
    args.insert(args.begin(), path);
    std::string line;
    for (const std::string& a : args)
        line += (line.empty() ? "" : " ") + a;
    log("Running " + line);
    const ProgramRun run = RunProgram(args, input);
    if (!run.output.empty())
        log(program + " said:\n" + run.output);
    if (!run.started)
        return program + " could not be started.";
    if (run.exitStatus != 0) {
        std::string why = program + " failed";
        why += run.exitStatus < 0 ? " (it was killed)"
                                  : " (exit status " + std::to_string(run.exitStatus) + ")";
        return why + (run.output.empty() ? "." : ":\n" + run.output);
    }
    log(program + " succeeded");
    return "";
}

} // namespace

namespace {

// The whole drive named, with its sysfs folder; nullopt with result.error set when drive is not
// a whole block device.
std::optional<std::string> WholeDrive(const std::string& drive, DriveFormatResult& result) {
    result.device = drive.rfind('/', 0) == 0 ? drive : "/dev/" + drive;
    dev_t number = 0;
    if (!IsBlockDevice(result.device, &number)) {
        result.error = result.device + " is not a block device: nothing was formatted.";
        return std::nullopt;
    }
    // Only a whole disk gets a partition table: a partition's folder has a "partition" file.
    const std::string sysDir = CanonicalPath("/sys/dev/block/" + std::to_string(major(number)) +
                                             ":" + std::to_string(minor(number)));
    if (sysDir.empty() || !ReadAttribute(sysDir + "/partition").empty()) {
        result.error = result.device + " is not a whole drive: nothing was formatted.";
        return std::nullopt;
    }
    return sysDir;
}

// Waits for the first partition of the table sfdisk has just written; false with result.error
// set when the system did not take it.
bool AwaitPartition(const std::string& sysDir, DriveFormatResult& result,
                    const std::function<void(const std::string&)>& log) {
    result.partition = WaitForFirstPartition(sysDir, kPartitionWait);
    if (result.partition.empty()) {
        // The kernel did not take the new table from sfdisk's re-read (seen on loop devices
        // of recent kernels): partx tells it of the partitions one by one.
        RunStep("partx", "util-linux", {"--update", result.device}, "", log);
        result.partition = WaitForFirstPartition(sysDir, kPartitionWait);
    }
    if (result.partition.empty()) {
        result.error = "The new partition of " + result.device +
                       " did not appear: the system has not read the new partition table.";
        return false;
    }
    // Where the kernel put it: sysfs counts in 512-byte units whatever the sector size.
    const std::string partDir = sysDir + "/" + BaseName(result.partition);
    const std::string start = ReadAttribute(partDir + "/start");
    const std::string size = ReadAttribute(partDir + "/size");
    if (!start.empty() && !size.empty()) {
        result.startBytes = std::stoull(start) * 512;
        result.bytes = std::stoull(size) * 512;
    }
    return true;
}

} // namespace

DriveFormatResult FormatDriveExfat(const std::string& drive,
                                   const std::function<void(const std::string&)>& log) {
    DriveFormatResult result;
    const std::optional<std::string> sysDir = WholeDrive(drive, result);
    if (!sysDir)
        return result;
    result.error = RunStep("sfdisk", "fdisk",
                           {"--wipe", "always", "--wipe-partitions", "always", result.device},
                           kPartitionScript, log);
    if (!result.error.empty() || !AwaitPartition(*sysDir, result, log))
        return result;
    result.error = RunStep("mkfs.exfat", "exfatprogs", {result.partition}, "", log);
    result.done = result.error.empty();
    return result;
}

std::optional<std::string> CannotPartition(const std::string& drive) {
    DriveFormatResult result;
    if (WholeDrive(drive, result))
        return std::nullopt;
    dev_t number = 0;
    return IsBlockDevice(result.device, &number)
               ? "is not a whole drive (a partition or a volume of one): only a whole drive "
                 "takes a partition table"
               : "is not a block device: only a whole drive takes a partition table";
}

DriveFormatResult FormatNewPartition(const std::string& drive, const PartitionLayout& layout,
                                     const std::function<void(const std::string&)>& log) {
    DriveFormatResult result;
    const std::optional<std::string> sysDir = WholeDrive(drive, result);
    if (!sysDir)
        return result;
    log("Asking the kernel to read the partition table of " + result.device + " again");
    const int fd = ::open(result.device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // Busy for a moment while the last writer's close settles.
        for (int attempt = 0; attempt < 10 && ::ioctl(fd, BLKRRPART) != 0 && errno == EBUSY;
             ++attempt)
            std::this_thread::sleep_for(kPartitionPoll);
        ::close(fd);
    }
    if (!AwaitPartition(*sysDir, result, log))
        return result;
    if (!result.startBytes || !result.bytes) {
        result.error = "The kernel does not say where it placed " + result.partition + ".";
        return result;
    }
    std::uint32_t sector = 512;
    if (const std::string logical = ReadAttribute(*sysDir + "/queue/logical_block_size");
        !logical.empty())
        sector = static_cast<std::uint32_t>(std::stoul(logical));
    if (*result.startBytes != layout.firstSector * sector ||
        *result.bytes != layout.sectors * sector) {
        result.error = "The kernel placed " + result.partition + " at byte " +
                       std::to_string(*result.startBytes) + " for " +
                       std::to_string(*result.bytes) +
                       " bytes, not where the table puts it: no file system was made.";
        return result;
    }
    result.error = layout.fileSystem == FileSystemKind::Fat32
                       ? RunStep("mkfs.vfat", "dosfstools", {"-F", "32", result.partition}, "", log)
                       : RunStep("mkfs.exfat", "exfatprogs", {result.partition}, "", log);
    result.done = result.error.empty();
    return result;
}

namespace {

class LinuxFormatter : public IFormatter {
public:
    FormatOutcome FormatExfat(const std::string& drive,
                              const std::function<void(const std::string&)>& log) override {
        return Outcome(FormatDriveExfat(drive, log));
    }
    std::optional<std::string> CannotPartition(const std::string& drive) override {
        return linux_os::CannotPartition(drive);
    }
    FormatOutcome FormatNewPartition(const std::string& drive, const PartitionLayout& layout,
                                     const std::function<void(const std::string&)>& log) override {
        return Outcome(linux_os::FormatNewPartition(drive, layout, log));
    }

private:
    static FormatOutcome Outcome(DriveFormatResult result) {
        return FormatOutcome{result.done,
                             std::move(result.device),
                             std::move(result.partition),
                             std::move(result.error),
                             result.startBytes,
                             result.bytes};
    }
};

} // namespace

std::unique_ptr<IFormatter> MakeLinuxFormatter() {
    return std::make_unique<LinuxFormatter>();
}

} // namespace corvane::os::linux_os
