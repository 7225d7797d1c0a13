/*
 * Answers the drive questions of IDriveSystem on Linux: each call resolves the drive name again
 * with ResolveDrive against the LinuxDriveEnv copied at construction, then answers from stat,
 * sysfs, the mount table or the block requests in env.calls. A failure returns nullopt and records
 * an errno as the last OS error through SetLastOsError. When an ordinary user may not open a whole
 * disk, size and geometry come from sysfs instead. Free space is taken with statvfs from a mount
 * on the drive or its first partition and turned into 32-bit cluster counts.
 */
#include "os/linux/linux_drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "base/last_error.h"
#include "os/linux/linux_bus_type.h"
#include "os/linux/linux_device_family.h"
#include "os/linux/linux_drive_name.h"
#include "os/linux/linux_drive_type.h"
#include "os/linux/linux_hardware_identity.h"
#include "os/linux/linux_scsi.h"
#include "os/linux/linux_sysfs.h"
#include "os/linux/linux_volume.h"

namespace corvane::os::linux_os {
namespace {

// The usual heads and sectors per track of a made-up geometry, used whenever the real ones are
// unknown; image files count in 512-byte sectors.
constexpr std::uint32_t kFallbackHeads = 255;
constexpr std::uint32_t kFallbackSectorsPerTrack = 63;
constexpr std::uint32_t kFileSectorBytes = 512;

void RecordError(int error) {
    SetLastOsError(static_cast<std::uint32_t>(error));
}

DiskGeometry FromSize(std::uint64_t size, std::uint32_t bytesPerSector, std::uint32_t heads,
                      std::uint32_t sectorsPerTrack) {
    DiskGeometry g;
    g.bytesPerSector = bytesPerSector;
    g.tracksPerCylinder = heads;
    g.sectorsPerTrack = sectorsPerTrack;
    // Example: 255 heads, 63 sectors and 512 bytes make 8,225,280 bytes a cylinder, so a
    // 16,000,000,000-byte drive has 1945 cylinders and the remainder is dropped. A zero factor
    // gives 0 cylinders rather than a division by zero.
    const std::uint64_t cylinder = std::uint64_t{heads} * sectorsPerTrack * bytesPerSector;
    g.cylinders = cylinder == 0 ? 0 : size / cylinder;
    return g;
}

// The length sysfs gives of a block device: its "size" counts 512-byte units whatever the
// sector size.
std::optional<std::uint64_t> ByteLengthFromSysfs(const ResolvedDrive& drive) {
    if (drive.kind != ResolvedDrive::Kind::BlockDevice || drive.sysDir.empty())
        return std::nullopt;
    const std::string units = ReadAttribute(drive.sysDir + "/size");
    // Only digits reach stoull, so an empty or malformed attribute gives nullopt instead of
    // throwing.
    if (units.empty() || units.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(units) * 512;
}

// The size and sector size that sysfs gives of a block device: its "size" counts 512-byte
// units whatever the sector size; the geometry is the fallback one.
std::optional<DiskGeometry> GeometryFromSysfs(const ResolvedDrive& drive) {
    if (drive.kind != ResolvedDrive::Kind::BlockDevice || drive.sysDir.empty())
        return std::nullopt;
    const std::string units = ReadAttribute(drive.sysDir + "/size");
    // The size is read from sysDir but the sector size from diskDir's queue folder.
    const std::string sector = ReadAttribute(drive.diskDir + "/queue/logical_block_size");
    if (units.empty() || sector.empty() ||
        units.find_first_not_of("0123456789") != std::string::npos ||
        sector.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::uint64_t bytes = std::stoull(units) * 512;
    const auto sectorBytes = static_cast<std::uint32_t>(std::stoul(sector));
    // A zero sector size is refused rather than reported in a geometry.
    if (sectorBytes == 0)
        return std::nullopt;
    return FromSize(bytes, sectorBytes, kFallbackHeads, kFallbackSectorsPerTrack);
}

// Clusters as Windows counts them: bytes per sector from the disk, the file system's fragment
// as the cluster, and counts that fit 32 bits (a larger file system is counted in larger
// clusters, which keeps the byte totals).
DiskFreeSpace ToClusters(const struct statvfs& vfs, std::uint32_t bytesPerSector) {
    DiskFreeSpace space;
    // The fragment size is the cluster; f_bsize stands in when the file system reports it as 0.
    std::uint64_t cluster = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    // When the disk's sector does not divide the cluster, the cluster itself becomes the sector,
    // so sectorsPerCluster is 1. Example: a 4096-byte cluster on 512-byte sectors gives 8 sectors
    // per cluster.
    if (bytesPerSector == 0 || cluster < bytesPerSector || cluster % bytesPerSector != 0)
        bytesPerSector = static_cast<std::uint32_t>(cluster);
    std::uint64_t sectorsPerCluster = cluster / bytesPerSector;
    std::uint64_t freeClusters = vfs.f_bavail;
    std::uint64_t totalClusters = vfs.f_blocks;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    // Example: 10,000,000,000 clusters of 8 sectors halve twice to 2,500,000,000 clusters of 32
    // sectors, the same bytes. Each halving drops an odd cluster, and the bound on
    // sectorsPerCluster stops the doubling before it overflows 32 bits, leaving the clamp below
    // for counts still too large.
    while ((freeClusters > kMax || totalClusters > kMax) && sectorsPerCluster < kMax / 2) {
        sectorsPerCluster *= 2;
        freeClusters /= 2;
        totalClusters /= 2;
    }
    space.bytesPerSector = bytesPerSector;
    space.sectorsPerCluster = static_cast<std::uint32_t>(sectorsPerCluster);
    space.freeClusters = static_cast<std::uint32_t>(std::min(freeClusters, kMax));
    space.totalClusters = static_cast<std::uint32_t>(std::min(totalClusters, kMax));
    return space;
}

class LinuxDriveSystem : public IDriveSystem {
public:
    // env is copied, but the BlockCalls it points to is not and must outlive this object.
    explicit LinuxDriveSystem(const LinuxDriveEnv& env) : env_(env) {}

    std::optional<std::vector<std::string>> LogicalDriveStrings() override {
        auto names = ListDriveNames(env_);
        if (!names)
            RecordError(ENOENT);
        return names;
    }

    DriveType GetDriveType(const std::string& drive) override {
        return DriveTypeOf(ResolveDrive(env_, drive));
    }

    std::optional<std::int32_t> BusType(const std::string& drive) override {
        const ResolvedDrive resolved = ResolveDrive(env_, drive);
        if (resolved.kind != ResolvedDrive::Kind::BlockDevice) {
            // A missing drive records its own resolution error; any other kind that is not a block
            // device records ENOTTY.
            RecordError(resolved.kind == ResolvedDrive::Kind::Missing ? resolved.error : ENOTTY);
            return std::nullopt;
        }
        auto bus = BusTypeOf(env_, resolved.diskDir);
        if (!bus)
            RecordError(ENOTTY);
        return bus;
    }

    DeviceIdentity Identity(const std::string& drive) override {
        const ResolvedDrive resolved = ResolveDrive(env_, drive);
        DeviceIdentity identity;
        // Anything that is not a block device gets an empty identity and records no error.
        if (resolved.kind != ResolvedDrive::Kind::BlockDevice)
            return identity;
        identity.usb = UsbIdentityOf(env_, resolved.diskDir);
        identity.card = CardIdentityOf(resolved.diskDir);
        identity.loopBackingFile = LoopBackingFileOf(resolved.diskDir);
        return identity;
    }

    std::optional<DiskGeometry> Geometry(const std::string& drive) override {
        const ResolvedDrive resolved = ResolveDrive(env_, drive);
        if (resolved.kind == ResolvedDrive::Kind::ImageFile) {
            struct stat st {};
            if (stat(resolved.node.c_str(), &st) != 0) {
                RecordError(errno);
                return std::nullopt;
            }
            return FromSize(static_cast<std::uint64_t>(st.st_size), kFileSectorBytes,
                            kFallbackHeads, kFallbackSectorsPerTrack);
        }
        // Read-only: closing a descriptor opened for writing makes udev announce a change.
        const int fd = OpenResolved(resolved, O_RDONLY | O_NONBLOCK);
        if (fd < 0) {
            // errno is saved at once, before the sysfs reads below can change it.
            const int error = errno;
            // An ordinary user may not open a whole disk; sysfs has its size all the same.
            if (error == EACCES || error == EPERM)
                if (std::optional<DiskGeometry> fromSysfs = GeometryFromSysfs(resolved))
                    return fromSysfs;
            RecordError(error);
            return std::nullopt;
        }
        std::uint32_t sector = 0;
        std::uint64_t size = 0;
        HdGeometry hd;
        // rc keeps the first failure of the two required requests; the geometry request runs
        // anyway and its failure only selects the fallback heads and sectors.
        int rc = env_.calls->LogicalSectorSize(fd, sector);
        if (rc == 0)
            rc = env_.calls->SizeInBytes(fd, size);
        // The request's own cylinder count is 16 bits wide and wraps on any disk over about
        // 500 GB: only its heads and sectors per track are taken.
        const bool hdOk =
            env_.calls->Geometry(fd, hd) == 0 && hd.heads != 0 && hd.sectorsPerTrack != 0;
        // Closed before any result is checked, so every path after a successful open closes fd
        // exactly once.
        close(fd);
        if (rc != 0) {
            RecordError(rc);
            return std::nullopt;
        }
        // A zero sector size is refused as EINVAL, as FromSize would otherwise report sectors of
        // no bytes.
        if (sector == 0) {
            RecordError(EINVAL);
            return std::nullopt;
        }
        return hdOk ? FromSize(size, sector, hd.heads, hd.sectorsPerTrack)
                    : FromSize(size, sector, kFallbackHeads, kFallbackSectorsPerTrack);
    }

    std::optional<std::uint64_t> ByteLength(const std::string& drive) override {
        const ResolvedDrive resolved = ResolveDrive(env_, drive);
        if (resolved.kind == ResolvedDrive::Kind::ImageFile) {
            struct stat st {};
            if (stat(resolved.node.c_str(), &st) != 0) {
                RecordError(errno);
                return std::nullopt;
            }
            return static_cast<std::uint64_t>(st.st_size);
        }
        // Read-only, as for the geometry: no change announced by udev.
        const int fd = OpenResolved(resolved, O_RDONLY | O_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            // As in Geometry, only a permission refusal falls back to the sysfs length.
            if (error == EACCES || error == EPERM)
                if (std::optional<std::uint64_t> fromSysfs = ByteLengthFromSysfs(resolved))
                    return fromSysfs;
            RecordError(error);
            return std::nullopt;
        }
        std::uint64_t size = 0;
        const int rc = env_.calls->SizeInBytes(fd, size);
        close(fd);
        if (rc != 0) {
            RecordError(rc);
            return std::nullopt;
        }
        return size;
    }

    std::optional<DiskFreeSpace> FreeSpace(const std::string& drive) override {
        const ResolvedDrive resolved = ResolveDrive(env_, drive);
        if (resolved.kind != ResolvedDrive::Kind::BlockDevice) {
            RecordError(resolved.kind == ResolvedDrive::Kind::Missing ? resolved.error : ENOENT);
            return std::nullopt;
        }
        // For a block device the first member is the drive itself; mounts on the whole device are
        // tried first, then only members[1], the first member after it, so a file system on a
        // later partition is not found.
        const std::vector<FamilyMember> members = DeviceAndPartitions(resolved);
        std::vector<MountEntry> mounts = MountsOn(env_, {members.front()});
        if (mounts.empty() && members.size() > 1)
            mounts = MountsOn(env_, {members[1]});
        if (mounts.empty()) {
            RecordError(ENOENT);
            return std::nullopt;
        }
        struct statvfs vfs {};
        // Only the first mount found is measured.
        if (statvfs(mounts.front().mountPoint.c_str(), &vfs) != 0) {
            RecordError(errno);
            return std::nullopt;
        }
        const std::string sector = ReadAttribute(resolved.diskDir + "/queue/logical_block_size");
        // An empty or malformed attribute parses as 0; that and any value over 65536 fall back to
        // 512-byte sectors.
        const unsigned long bytesPerSector = std::strtoul(sector.c_str(), nullptr, 10);
        return ToClusters(vfs, bytesPerSector != 0 && bytesPerSector <= 65536
                                   ? static_cast<std::uint32_t>(bytesPerSector)
                                   : kFileSectorBytes);
    }

    std::unique_ptr<IScsiDevice> OpenScsi(const std::string& drive) override {
        // The openers get the resolved drive as it is, failures included, and decide themselves
        // what to return for it.
        return OpenLinuxScsi(env_, ResolveDrive(env_, drive));
    }

    std::unique_ptr<IMediaChangeSwitch> OpenMediaChangeSwitch(const std::string& drive) override {
        return OpenLinuxMediaChangeSwitch(ResolveDrive(env_, drive));
    }

    std::unique_ptr<IRawVolume> OpenVolume(const std::string& drive, VolumeAccess access,
                                           VolumeShare share) override {
        return OpenLinuxVolume(env_, ResolveDrive(env_, drive), access, share);
    }

private:
    // Held by value, so later changes to the caller's env do not reach this object.
    LinuxDriveEnv env_;
};

} // namespace

std::unique_ptr<IDriveSystem> MakeLinuxDrives(const LinuxDriveEnv& env) {
    return std::make_unique<LinuxDriveSystem>(env);
}

} // namespace corvane::os::linux_os
