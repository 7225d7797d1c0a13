#include "os/sim/sim_bay.h"

#include <algorithm>
#include <limits>

#include "base/last_error.h"
#include "os/sim/sim_error_codes.h"
#include "os/sim/sim_handles.h"

namespace corvane::os::sim {
namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

// True only for a letter, a colon, and then nothing or one backslash: "e:" and "E:\" pass, while
// "E:x" and "1:" do not.
bool IsDriveLetterName(const std::string& name) {
    return name.size() >= 2 && IsLetter(name[0]) && name[1] == ':' &&
           (name.size() == 2 || name.substr(2) == "\\");
}

std::string BayDriveName(const std::string& name) {
    if (!IsDriveLetterName(name))
        return name;
    // Clearing bit 0x20 upper-cases an ASCII letter ('e' 0x65 becomes 'E' 0x45, and 'E' stays),
    // and the backslash is dropped, so "e:\" becomes "E:".
    return std::string{static_cast<char>(name[0] & ~0x20), ':'};
}

// Tries clusters of 1, 2, 4 and more sectors, up to 2^31, and takes the smallest whose free count
// fits 32 bits. For example, 4 TiB free on 512-byte sectors gives 2^33 and then 2^32 clusters,
// both too many, and settles at 4 sectors per cluster with 2^31 free. Zero bytes gives one sector
// per cluster and none free.
std::optional<DiskFreeSpace> FreeSpaceCounts(std::uint64_t bytes, std::uint64_t totalBytes,
                                             std::uint32_t sectorSize) {
    constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
    for (std::uint64_t perCluster = 1; perCluster <= 0x80000000ULL; perCluster *= 2) {
        const std::uint64_t cluster = perCluster * sectorSize;
        // Each larger cluster is a multiple of this one, so once bytes is not a whole number of
        // these clusters no larger size can divide it either.
        if (bytes % cluster != 0)
            return std::nullopt;
        if (bytes / cluster <= kMaxCount) {
            DiskFreeSpace space;
            space.sectorsPerCluster = static_cast<std::uint32_t>(perCluster);
            space.bytesPerSector = sectorSize;
            space.freeClusters = static_cast<std::uint32_t>(bytes / cluster);
            // The total is clamped, not checked, so a total too large for this cluster size
            // reports the 32-bit maximum.
            space.totalClusters =
                static_cast<std::uint32_t>(std::min(totalBytes / cluster, kMaxCount));
            return space;
        }
    }
    return std::nullopt;
}

namespace {

bool ByName(const std::shared_ptr<SimDrive>& a, const std::shared_ptr<SimDrive>& b) {
    return a->Config().name < b->Config().name;
}

} // namespace

// Normalizing before sorting makes "e:" and "E:\" sort and match as "E:".
SimDriveBay::SimDriveBay(std::vector<SimDriveConfig> drives) {
    for (SimDriveConfig& config : drives) {
        config.name = BayDriveName(config.name);
        drives_.push_back(std::make_shared<SimDrive>(std::move(config)));
    }
    std::sort(drives_.begin(), drives_.end(), ByName);
}

void SimDriveBay::Replace(std::vector<SimDriveConfig> drives) {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<SimDrive>> next;
    for (SimDriveConfig& config : drives) {
        config.name = BayDriveName(config.name);
        // An old drive is kept only when its whole config compares equal. The kept pointer is
        // moved out, leaving a null slot, so the search skips nulls and two identical new configs
        // cannot both claim one old drive.
        auto same = std::find_if(drives_.begin(), drives_.end(),
                                 [&](const auto& d) { return d && d->Config() == config; });
        if (same != drives_.end()) {
            next.push_back(std::move(*same));
            continue;
        }
        next.push_back(std::make_shared<SimDrive>(std::move(config)));
    }
    // Every slot still non-null was not kept, so it is pulled. Kept drives keep their sectors and
    // open handles.
    for (const auto& left : drives_)
        if (left)
            left->Pull();
    std::sort(next.begin(), next.end(), ByName);
    drives_ = std::move(next);
}

void SimDriveBay::SetSource(DriveSource source) {
    std::lock_guard lock(mutex_);
    source_ = std::move(source);
}

std::vector<std::shared_ptr<SimDrive>> SimDriveBay::Drives() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<SimDrive>> drives = drives_;
    for (auto& drive : drives)
        for (const auto& standIn : standIns_)
            if (standIn->Config().name == drive->Config().name)
                drive = standIn;
    return drives;
}

bool SimDriveBay::PlayReplugStep() {
    std::lock_guard lock(mutex_);
    const int step = ++replugSteps_;
    if (step > 2)
        return false;
    bool changed = false;
    for (const auto& drive : drives_) {
        const SimDriveConfig& config = drive->Config();
        if (config.replug == ReplugPlay::None)
            continue;
        if (step == 1) {
            drive->SetAway(true);
            changed = true;
        } else if (config.replug == ReplugPlay::Same) {
            drive->SetAway(false);
            changed = true;
        } else if (config.replug == ReplugPlay::Other) {
            // Another stick of the same batch: all but its serials alike.
            SimDriveConfig other = config;
            other.replug = ReplugPlay::None;
            other.serial = config.serial + "X";
            if (other.usb)
                other.usb->serial += "X";
            standIns_.push_back(std::make_shared<SimDrive>(std::move(other)));
            changed = true;
        }
    }
    // A Never drive matches no branch on step 2: it stays away and counts as no change.
    return changed;
}

std::shared_ptr<SimDrive> SimDriveBay::Find(const std::string& name) const {
    std::shared_ptr<SimDrive> drive = Drive(name);
    if (!drive) {
        SetLastOsError(kSimErrorNoDrive);
        return nullptr;
    }
    // A drive that vanished is answered for no more.
    if (drive->Gone()) {
        SetLastOsError(kSimErrorGone);
        return nullptr;
    }
    return drive;
}

std::shared_ptr<SimDrive> SimDriveBay::Drive(const std::string& name) const {
    const std::string wanted = BayDriveName(name);
    for (const auto& drive : Drives()) {
        if (drive->Config().name == wanted)
            return drive;
    }
    return nullptr;
}

std::optional<std::vector<std::string>> SimDriveBay::LogicalDriveStrings() {
    DriveSource source;
    {
        std::lock_guard lock(mutex_);
        // The source is copied under the lock and called outside it, because it may read a file
        // and because Replace takes this same non-recursive mutex.
        source = source_;
    }
    if (source) {
        // A source that answers nullopt leaves the drives as they were.
        if (std::optional<std::vector<SimDriveConfig>> drives = source())
            Replace(std::move(*drives));
    }
    std::vector<std::string> entries;
    for (const auto& drive : Drives()) {
        if (drive->Gone())
            continue;
        const std::string& name = drive->Config().name;
        // "E:" is listed as "E:\" and "sdb" as it is, in the sorted order of drives_.
        entries.push_back(IsDriveLetterName(name) ? name + "\\" : name);
    }
    return entries;
}

DriveType SimDriveBay::GetDriveType(const std::string& name) {
    const auto drive = Find(name);
    return drive ? drive->Config().type : kDriveNoRootDir;
}

std::optional<std::int32_t> SimDriveBay::BusType(const std::string& name) {
    // The query opens the drive (shared), so it fails while the drive is held unshared.
    const auto drive = Find(name);
    if (!drive)
        return std::nullopt;
    const SimDrive::Opened opened = drive->Open(VolumeShare::ReadWrite);
    if (opened.error != 0) {
        SetLastOsError(opened.error);
        return std::nullopt;
    }
    drive->Close(opened.id);
    return drive->Config().bus;
}

std::optional<DiskGeometry> SimDriveBay::Geometry(const std::string& name) {
    const auto drive = Find(name);
    if (!drive)
        return std::nullopt;
    // As in BusType, the open only tests that a shared open succeeds. The geometry failure flag is
    // checked after it, so a drive held unshared reports its open error first.
    const SimDrive::Opened opened = drive->Open(VolumeShare::ReadWrite);
    if (opened.error != 0) {
        SetLastOsError(opened.error);
        return std::nullopt;
    }
    drive->Close(opened.id);
    const SimDriveConfig& config = drive->Config();
    if (config.geometryFails) {
        SetLastOsError(kSimErrorIo);
        return std::nullopt;
    }
    const Chs chs = config.Geometry();
    return DiskGeometry{chs.cylinders, chs.heads, chs.sectorsPerTrack, config.sector};
}

std::optional<std::uint64_t> SimDriveBay::ByteLength(const std::string& name) {
    const auto drive = Find(name);
    if (!drive)
        return std::nullopt;
    const SimDrive::Opened opened = drive->Open(VolumeShare::ReadWrite);
    if (opened.error != 0) {
        SetLastOsError(opened.error);
        return std::nullopt;
    }
    drive->Close(opened.id);
    // The size the drive claims: what a device's own length request answers.
    return drive->Config().size;
}

DeviceIdentity SimDriveBay::Identity(const std::string& name) {
    DeviceIdentity identity;
    if (const auto drive = Find(name); drive && !drive->Gone())
        identity.usb = drive->Config().usb;
    return identity;
}

std::optional<DiskFreeSpace> SimDriveBay::FreeSpace(const std::string& name) {
    const auto drive = Find(name);
    if (!drive)
        return std::nullopt;
    const SimDriveConfig& config = drive->Config();
    // The bay file is checked to give a describable figure; anything else reads as none free.
    return FreeSpaceCounts(config.free, config.size, config.sector).value_or(DiskFreeSpace{});
}

std::unique_ptr<IScsiDevice> SimDriveBay::OpenScsi(const std::string& name) {
    // Going through Find first returns null with the last OS error set, before any simulated
    // device is built for a missing or vanished drive.
    const auto drive = Find(name);
    if (!drive)
        return nullptr;
    return OpenSimScsi(drive);
}

std::unique_ptr<IMediaChangeSwitch> SimDriveBay::OpenMediaChangeSwitch(const std::string& name) {
    const auto drive = Find(name);
    if (!drive)
        return nullptr;
    return OpenSimMediaChangeSwitch(drive);
}

std::unique_ptr<IRawVolume> SimDriveBay::OpenVolume(const std::string& name, VolumeAccess access,
                                                    VolumeShare share) {
    const auto drive = Find(name);
    if (!drive)
        return nullptr;
    return OpenSimVolume(drive, access, share);
}

} // namespace corvane::os::sim
