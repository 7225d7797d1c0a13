/*
 * Finds which disks a volume lies on and which volumes lie on a disk, locks and dismounts a disk's
 * volumes, and names the device a handle reaches. VolumesOnDisk walks every volume of the machine,
 * asks each for its extents through ExtentsOfVolume, and keeps those with an extent on the asked
 * disk, with their mount paths. DiskVolumeLocks::Take builds on that list. DeviceIdentity joins
 * the device number, length and serial into one string that can be compared later.
 */
#include "os/win32/win32_disk.h"

#include <winioctl.h>

#include <cctype>
#include <cstddef>
#include <cstring>

namespace corvane::os::win32_os {
namespace {

// Room for the answer of a volume on up to 16 disks.
constexpr DWORD kExtentsBytes = sizeof(VOLUME_DISK_EXTENTS) + 15 * sizeof(DISK_EXTENT);
constexpr DWORD kDescriptorBytes = 1024;

std::optional<std::vector<VolumeExtent>> ExtentsOfHandle(HANDLE handle) {
    alignas(VOLUME_DISK_EXTENTS) unsigned char buffer[kExtentsBytes] = {};
    DWORD returned = 0;
    if (!::DeviceIoControl(handle, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, buffer,
                           sizeof buffer, &returned, nullptr)) {
        RecordLastError();
        return std::nullopt;
    }
    const auto* extents = reinterpret_cast<const VOLUME_DISK_EXTENTS*>(buffer);
    std::vector<VolumeExtent> found;
    // The count is capped at 16, the number of entries the buffer has room for, so the walk never
    // reads past it.
    for (DWORD i = 0; i < extents->NumberOfDiskExtents && i < 16; ++i) {
        const DISK_EXTENT& e = extents->Extents[i];
        found.push_back(VolumeExtent{e.DiskNumber,
                                     static_cast<std::uint64_t>(e.StartingOffset.QuadPart),
                                     static_cast<std::uint64_t>(e.ExtentLength.QuadPart)});
    }
    return found;
}

// A volume opened for queries alone: no access asked, so neither its file system nor a
// dismount is touched.
UniqueHandle OpenForQuery(const std::string& path) {
    return UniqueHandle(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
}

std::vector<std::string> MountsOf(const std::string& volume) {
    std::vector<char> buffer(1024);
    DWORD length = 0;
    // The system wants the volume name with its final backslash, which the names kept here lack.
    // On any failure, a buffer too small included, the volume is reported with no mounts.
    if (!::GetVolumePathNamesForVolumeNameA((volume + "\\").c_str(), buffer.data(),
                                            static_cast<DWORD>(buffer.size()), &length))
        return {};
    std::vector<std::string> mounts;
    // The answer is a list of NUL-ended paths closed by an empty one, and each step skips a path
    // and its NUL: the bytes E:\, NUL, NUL give the single mount E:\.
    for (const char* at = buffer.data(); *at != '\0'; at += std::strlen(at) + 1)
        mounts.emplace_back(at);
    return mounts;
}

} // namespace

std::optional<DWORD> PhysicalDriveNumber(const std::string& path) {
    static const std::string prefix = "\\\\.\\physicaldrive";
    // One to three digits must follow the prefix, which also keeps the number at most 999, so it
    // cannot overflow.
    if (path.size() <= prefix.size() || path.size() > prefix.size() + 3)
        return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[i])) != prefix[i])
            return std::nullopt;
    DWORD number = 0;
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9')
            return std::nullopt;
        // Digits accumulate from the left: \\.\PhysicalDrive12 gives 1, then 1*10+2 = 12.
        number = number * 10 + static_cast<DWORD>(path[i] - '0');
    }
    return number;
}

std::optional<std::vector<VolumeExtent>> ExtentsOfVolume(const std::string& path) {
    const UniqueHandle handle = OpenForQuery(path);
    if (!handle) {
        RecordLastError();
        return std::nullopt;
    }
    return ExtentsOfHandle(handle.Get());
}

std::vector<DiskVolume> VolumesOnDisk(DWORD disk) {
    std::vector<DiskVolume> found;
    char name[MAX_PATH] = {};
    HANDLE search = ::FindFirstVolumeA(name, MAX_PATH);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        // The names FindFirstVolumeA gives end in a backslash, which opens the volume's root
        // folder. Without it the path opens the volume itself, which the extent query needs.
        std::string volume = name;
        if (!volume.empty() && volume.back() == '\\')
            volume.pop_back();
        const std::optional<std::vector<VolumeExtent>> extents = ExtentsOfVolume(volume);
        // A volume whose extents cannot be read is left out rather than failing the whole walk.
        // Only its first extent on the disk is kept, for its start.
        if (extents)
            for (const VolumeExtent& e : *extents)
                if (e.disk == disk) {
                    found.push_back(DiskVolume{volume, MountsOf(volume), e.startBytes});
                    break;
                }
    } while (::FindNextVolumeA(search, name, MAX_PATH));
    ::FindVolumeClose(search);
    return found;
}

bool DiskVolumeLocks::Take(DWORD disk) {
    for (const DiskVolume& volume : VolumesOnDisk(disk)) {
        // Locking needs a read and write handle to each volume. Earlier handles stay open in
        // handles_, because closing one would release its lock.
        UniqueHandle handle(::CreateFileA(volume.name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        DWORD returned = 0;
        if (!handle || !::DeviceIoControl(handle.Get(), FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0,
                                          &returned, nullptr)) {
            RecordLastError();
            // On any refusal the handles already taken are closed, which releases their locks, so
            // a failed Take leaves nothing locked. A disk with no volumes gives true with nothing
            // held.
            handles_.clear();
            return false;
        }
        // A volume that is locked but still mounted would be read again by the system the
        // moment the lock goes; the dismount makes it read the new table instead.
        ::DeviceIoControl(handle.Get(), FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0, &returned,
                          nullptr);
        handles_.push_back(std::move(handle));
    }
    return true;
}

std::string DeviceIdentity(HANDLE handle) {
    STORAGE_DEVICE_NUMBER number{};
    DWORD returned = 0;
    if (!::DeviceIoControl(handle, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number,
                           sizeof number, &returned, nullptr))
        return {};
    // The result reads "device T:N:P", then " length L" and " serial S" when those queries answer,
    // so a disk of another size or serial gives a different string.
    std::string identity = "device " + std::to_string(number.DeviceType) + ":" +
                           std::to_string(number.DeviceNumber) + ":" +
                           std::to_string(number.PartitionNumber);
    GET_LENGTH_INFORMATION length{};
    if (::DeviceIoControl(handle, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length,
                          &returned, nullptr))
        identity += " length " + std::to_string(length.Length.QuadPart);
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    alignas(STORAGE_DEVICE_DESCRIPTOR) unsigned char descriptor[kDescriptorBytes] = {};
    // The buffer's last byte is kept out of the answer and stays zero. A whole descriptor header
    // must come back before its serial offset is read, and that offset is copied out rather than
    // read in place.
    if (::DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, descriptor,
                          sizeof descriptor - 1, &returned, nullptr) &&
        returned >= sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
        DWORD serial = 0;
        std::memcpy(&serial, descriptor + offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset),
                    sizeof serial);
        // The serial tells two sticks of one model apart, where the device gives one.
        if (serial != 0 && serial < returned)
            identity +=
                " serial " + std::string(reinterpret_cast<const char*>(descriptor) + serial,
                                         strnlen(reinterpret_cast<const char*>(descriptor) + serial,
                                                 returned - serial));
    }
    return identity;
}

} // namespace corvane::os::win32_os
