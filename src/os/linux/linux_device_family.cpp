/*
 * Finds what on a Linux machine rests on a drive: the block device with its partitions, the
 * devices stacked above them (loop devices and holders), and the mounts and swap areas on any of
 * these. DeviceAndPartitions builds the member list, HoldersOf walks outward from it, and MountsOn
 * and SwapsOn match the system's tables against a list. Matching goes by device number, so a node
 * reached under another name still counts.
 */
#include "os/linux/linux_device_family.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace corvane::os::linux_os {
namespace {

std::optional<FamilyMember> MemberAt(const std::string& sysDir) {
    const auto dev = ReadDevNumber(sysDir);
    if (!dev)
        return std::nullopt;
    return FamilyMember{BaseName(sysDir), *dev, sysDir};
}

bool Contains(const std::vector<FamilyMember>& members, const DevNumber& dev) {
    return std::any_of(members.begin(), members.end(),
                       [&](const FamilyMember& m) { return m.dev == dev; });
}

// Whether path names one of the members: as <devRoot>/<name>, or as any node (a symlink
// under /dev/mapper or /dev/disk) of the same device.
bool NamesMember(const LinuxDriveEnv& env, const std::string& path,
                 const std::vector<FamilyMember>& members) {
    // Only an absolute path can name a node; anything else a table lists, such as a pseudo file
    // system's source, is never a member.
    if (path.empty() || path.front() != '/')
        return false;
    for (const FamilyMember& m : members)
        if (path == env.devRoot + "/" + m.name)
            return true;
    // Otherwise the path is looked up on disk: a block node whose st_rdev equals a member's device
    // number matches, whatever its name.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode) &&
           Contains(members, DevNumber{major(st.st_rdev), minor(st.st_rdev)});
}

// Whether path is a regular file kept in a file system on one of the members: a swap file
// there is swap in use on the device.
bool StoredOnMember(const std::string& path, const std::vector<FamilyMember>& members) {
    struct stat st {};
    // This compares st_dev, the device that holds the file, not st_rdev, because the file lives in
    // a file system on the member rather than being its node.
    return !path.empty() && path.front() == '/' && stat(path.c_str(), &st) == 0 &&
           S_ISREG(st.st_mode) && Contains(members, DevNumber{major(st.st_dev), minor(st.st_dev)});
}

// The loop devices whose backing file is the image file.
std::vector<std::string> LoopsBackedBy(const LinuxDriveEnv& env, const std::string& file) {
    std::vector<std::string> dirs;
    // Both sides are made canonical, so a backing file recorded through another path or a symlink
    // still matches; an empty target matches nothing.
    const std::string target = CanonicalPath(file);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(env.sysRoot + "/block", ec)) {
        const std::string dir = CanonicalPath(entry.path().string());
        const std::string backing = ReadAttribute(dir + "/loop/backing_file");
        if (!backing.empty() && !target.empty() && CanonicalPath(backing) == target)
            dirs.push_back(dir);
    }
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

// The loop devices whose backing file is the node of one of the members: a loop device does
// not claim the device beneath it, nor show as its holder, so only its backing file tells.
std::vector<std::string> LoopsOnMembers(const LinuxDriveEnv& env,
                                        const std::vector<FamilyMember>& members) {
    std::vector<std::string> dirs;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(env.sysRoot + "/block", ec)) {
        const std::string dir = CanonicalPath(entry.path().string());
        const std::string backing = ReadAttribute(dir + "/loop/backing_file");
        struct stat st {};
        // The backing file must itself be a block node here; its st_rdev finds a loop set up over
        // a member through any path.
        if (!backing.empty() && stat(backing.c_str(), &st) == 0 && S_ISBLK(st.st_mode) &&
            Contains(members, DevNumber{major(st.st_rdev), minor(st.st_rdev)}))
            dirs.push_back(dir);
    }
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

void AddWithPartitions(std::vector<FamilyMember>& out, const std::string& dir) {
    if (const auto member = MemberAt(dir))
        out.push_back(*member);
    for (const std::string& part : PartitionDirs(dir))
        if (const auto member = MemberAt(part))
            out.push_back(*member);
}

} // namespace

std::vector<FamilyMember> DeviceAndPartitions(const ResolvedDrive& drive) {
    std::vector<FamilyMember> members;
    // Image files and other kinds get an empty list, so MountsOn and SwapsOn then find nothing for
    // them.
    if (drive.kind != ResolvedDrive::Kind::BlockDevice)
        return members;
    members.push_back(FamilyMember{drive.name, drive.dev, drive.sysDir});
    // A partition stands alone; only a whole device brings its partitions along (sdb gives sdb,
    // sdb1, sdb2).
    if (!drive.partition)
        for (const std::string& dir : PartitionDirs(drive.sysDir))
            if (const auto member = MemberAt(dir))
                members.push_back(*member);
    return members;
}

std::vector<FamilyMember> HoldersOf(const LinuxDriveEnv& env, const ResolvedDrive& drive,
                                    const std::vector<FamilyMember>& members) {
    std::vector<FamilyMember> holders;
    // Loops come first because the holder links never show them: loops over the image file for an
    // image, loops over the members' nodes otherwise.
    if (drive.kind == ResolvedDrive::Kind::ImageFile)
        for (const std::string& dir : LoopsBackedBy(env, drive.node))
            AddWithPartitions(holders, dir);
    else
        for (const std::string& dir : LoopsOnMembers(env, members))
            AddWithPartitions(holders, dir);

    // Loops seed the walk as well, so holders stacked on a loop or its partitions are found too.
    std::vector<std::string> pending;
    for (const FamilyMember& m : members)
        pending.push_back(m.sysDir);
    for (const FamilyMember& m : holders)
        pending.push_back(m.sysDir);
    // Walks the holder graph; the device numbers seen keep a cycle from looping.
    while (!pending.empty()) {
        const std::string dir = pending.back();
        pending.pop_back();
        for (const std::string& holderDir : HolderDirs(dir)) {
            const auto holder = MemberAt(holderDir);
            // A device already listed is skipped, so a holder shared by two members, such as one
            // device over sdb1 and sdb2, appears once.
            if (!holder || Contains(members, holder->dev) || Contains(holders, holder->dev))
                continue;
            holders.push_back(*holder);
            pending.push_back(holderDir);
            // A new holder's partitions join at once and are walked in turn, since more can be
            // stacked on them.
            for (const std::string& part : PartitionDirs(holderDir))
                if (const auto member = MemberAt(part); member && !Contains(holders, member->dev)) {
                    holders.push_back(*member);
                    pending.push_back(part);
                }
        }
    }
    return holders;
}

std::vector<MountEntry> MountsOn(const LinuxDriveEnv& env,
                                 const std::vector<FamilyMember>& members) {
    std::vector<MountEntry> found;
    if (members.empty())
        return found;
    // A mount matches by the device number recorded for it, or by its source naming a member, for
    // instance through a symlink under /dev/mapper.
    for (MountEntry& mount : ParseMountInfo(ReadWholeFile(env.mountInfoPath)))
        if (Contains(members, DevNumber{mount.major, mount.minor}) ||
            NamesMember(env, mount.source, members))
            found.push_back(std::move(mount));
    return found;
}

std::vector<std::string> SwapsOn(const LinuxDriveEnv& env,
                                 const std::vector<FamilyMember>& members) {
    std::vector<std::string> found;
    if (members.empty())
        return found;
    // A swap entry counts when it is a member's node or a swap file kept in a file system on a
    // member.
    for (std::string& swap : ParseSwaps(ReadWholeFile(env.swapsPath)))
        if (NamesMember(env, swap, members) || StoredOnMember(swap, members))
            found.push_back(std::move(swap));
    return found;
}

} // namespace corvane::os::linux_os
