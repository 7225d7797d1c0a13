/*
 * Describes what a drive name or path stands for before anything is written to it. The drive is
 * resolved and classified, then the disk, its partitions and the devices built on them are
 * gathered as one family. Mounts of that family are collected from this process's mount table and
 * from one process in each other mount namespace under procRoot, and swaps are collected last.
 * Mounts seen only in another namespace carry the process id in their mount point and are never
 * marked system. FileWrittenElsewhere uses a read lease to learn whether any descriptor has a file
 * open for writing.
 */
#include "os/linux/linux_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <set>

#include "os/linux/linux_device_family.h"
#include "os/linux/linux_drive_name.h"

namespace corvane::os::linux_os {
namespace {

// "/" is tested on its own because kSystemMountPoints leaves it out.
bool IsSystemMountPoint(const std::string& mountPoint) {
    return mountPoint == "/" ||
           std::any_of(std::begin(kSystemMountPoints), std::end(kSystemMountPoints),
                       [&](const char* p) { return mountPoint == p; });
}

// Names a mount by matching its major:minor against the family; when no member has that number,
// the base name of the mount source is used.
std::string DeviceOf(const MountEntry& mount, const std::vector<FamilyMember>& members) {
    for (const FamilyMember& m : members)
        if (m.dev == DevNumber{mount.major, mount.minor})
            return m.name;
    return BaseName(mount.source);
}

// The mount tables of the mount namespaces other than this process's, one per namespace (that
// of the first process found in it), so that a file system mounted by a container or a
// service with namespaces of its own is seen too.
std::vector<std::pair<std::string, std::string>> OtherMountTables(const std::string& procRoot) {
    std::vector<std::pair<std::string, std::string>> tables; // pid, mountinfo path
    std::error_code ec;
    const std::string own = std::filesystem::read_symlink(procRoot + "/self/ns/mnt", ec).string();
    // This process's own namespace is seeded so its table, already read through env, is not read
    // again.
    std::set<std::string> seen{own};
    for (const auto& entry : std::filesystem::directory_iterator(procRoot, ec)) {
        const std::string pid = entry.path().filename().string();
        // Skips non-numeric entries such as "self", which are not processes.
        if (pid.empty() ||
            !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::error_code linkError;
        const std::string ns =
            std::filesystem::read_symlink(entry.path() / "ns" / "mnt", linkError).string();
        // A process whose namespace link cannot be read is skipped, and a namespace already seen
        // keeps the first process found in it.
        if (linkError || !seen.insert(ns).second)
            continue;
        tables.emplace_back(pid, entry.path().string() + "/mountinfo");
    }
    return tables;
}

} // namespace

bool TargetDescription::HoldsRoot() const {
    return std::any_of(mounts.begin(), mounts.end(),
                       [](const TargetMount& m) { return m.mountPoint == "/"; });
}

bool TargetDescription::HoldsSystem() const {
    return !swaps.empty() ||
           std::any_of(mounts.begin(), mounts.end(), [](const TargetMount& m) { return m.system; });
}

TargetDescription DescribeTarget(const std::string& nameOrPath) {
    return DescribeTarget(LinuxDriveEnv{}, nameOrPath);
}

TargetDescription DescribeTarget(const LinuxDriveEnv& env, const std::string& nameOrPath) {
    TargetDescription target;
    const ResolvedDrive drive = ResolveDrive(env, nameOrPath);
    switch (drive.kind) {
    case ResolvedDrive::Kind::Missing: {
        struct stat st {};
        // Only a path holding a slash is looked up: one that exists but is no drive, such as a
        // folder, becomes Other; a bare name is never looked up.
        const bool exists =
            nameOrPath.find('/') != std::string::npos && stat(nameOrPath.c_str(), &st) == 0;
        target.kind = exists ? TargetDescription::Kind::Other : TargetDescription::Kind::Missing;
        return target;
    }
    case ResolvedDrive::Kind::ImageFile:
        target.kind = TargetDescription::Kind::RegularFile;
        break;
    case ResolvedDrive::Kind::BlockDevice:
        target.kind = TargetDescription::Kind::BlockDevice;
        target.wholeDisk = drive.diskName;
        target.partition = drive.partition;
        target.removable = ReadAttribute(drive.diskDir + "/removable") == "1";
        break;
    }
    target.name = drive.name;

    std::vector<FamilyMember> members = DeviceAndPartitions(drive);
    const std::vector<FamilyMember> holders = HoldersOf(env, drive, members);
    for (const FamilyMember& h : holders)
        target.holders.push_back(h.name);
    // Holders join the family so mounts and swaps of dm, md or loop devices count, and DeviceOf
    // can name them.
    members.insert(members.end(), holders.begin(), holders.end());

    for (const MountEntry& mount : MountsOn(env, members))
        target.mounts.push_back(TargetMount{DeviceOf(mount, members), mount.mountPoint,
                                            mount.fsType, IsSystemMountPoint(mount.mountPoint)});
    // An empty procRoot means no other namespaces are searched.
    if (!env.procRoot.empty())
        for (const auto& [pid, table] : OtherMountTables(env.procRoot)) {
            LinuxDriveEnv other = env;
            other.mountInfoPath = table;
            for (const MountEntry& mount : MountsOn(other, members))
                target.mounts.push_back(TargetMount{DeviceOf(mount, members),
                                                    mount.mountPoint +
                                                        " in the mount namespace "
                                                        "of process " +
                                                        pid,
                                                    mount.fsType, false});
        }
    target.swaps = SwapsOn(env, members);
    return target;
}

bool FileWrittenElsewhere(const std::string& path) {
    // With O_NOFOLLOW a link at path makes the open fail, so the answer is false.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // The kernel grants a read lease only while no descriptor anywhere has the file open for
    // writing; it is given back at once.
    bool written = false;
    // A granted lease means no writer exists; any failure other than EAGAIN also leaves the answer
    // false.
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        fcntl(fd, F_SETLEASE, F_UNLCK);
    else
        written = errno == EAGAIN;
    close(fd);
    return written;
}

} // namespace corvane::os::linux_os
