/*
 * Answers the drive questions of IDriveSystem on Windows, each by opening a path for the drive and
 * asking the system one thing. DescriptorTexts and BusType build \\?\X: from the drive's first
 * character. Geometry, length, SCSI, media change and raw volume go through DevicePath and return
 * nothing when it gives no path. Every failed open or request records its code with
 * RecordLastError before nullopt is returned. The class keeps no state between calls.
 */
#include <windows.h>

#include <winioctl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "os/storage_descriptor.h"
#include "os/win32/win32_handle.h"
#include "os/win32/win32_os.h"
#include "os/win32/win32_scsi.h"
#include "os/win32/win32_volume.h"

namespace corvane::os::win32_os {
namespace {

// Room for 26 entries of four characters ("E:\" and its NUL) and the final NUL.
constexpr DWORD kDriveStringsChars = 105;
// The storage device descriptor with room for its identity strings.
constexpr DWORD kDeviceDescriptorBytes = 551;

// The texts of the drive's storage device descriptor; nullopt when it cannot be asked for.
// The handle asks for no access: the descriptor is the device's, nothing reaches the medium.
std::optional<StorageDescriptorTexts> DescriptorTexts(const std::string& drive) {
    if (drive.empty())
        return std::nullopt;
    // Only the first character counts, so "E:" and "E:\" both open \\?\E:, the volume of that
    // letter.
    const std::string path = std::string("\\\\?\\") + drive[0] + ":";
    UniqueHandle handle(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    if (!handle) {
        RecordLastError();
        return std::nullopt;
    }
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    alignas(STORAGE_DEVICE_DESCRIPTOR) unsigned char descriptor[kDeviceDescriptorBytes] = {};
    DWORD returned = 0;
    if (!::DeviceIoControl(handle.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query,
                           descriptor, sizeof descriptor, &returned, nullptr)) {
        RecordLastError();
        return std::nullopt;
    }
    // The parser reads the raw bytes at fixed offsets. These asserts stop the build if the
    // system's structure places those fields elsewhere.
    static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset) ==
                  StorageDescriptorLayout::kSerialNumberOffset);
    static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) ==
                  StorageDescriptorLayout::kBusType);
    // Only the bytes the system filled are parsed, never more than the buffer holds.
    return ParseStorageDescriptor(descriptor, std::min<std::size_t>(returned, sizeof descriptor));
}

class Win32DriveSystem : public IDriveSystem {
public:
    std::optional<std::vector<std::string>> LogicalDriveStrings() override {
        char buffer[kDriveStringsChars] = {};
        const DWORD length = ::GetLogicalDriveStringsA(kDriveStringsChars, buffer);
        // Zero is the call's only failure signal; any other value is a length.
        if (length == 0) {
            RecordLastError();
            return std::nullopt;
        }
        // A length above the buffer is the size the system would have needed; only what fits
        // was written, and the zeroed rest ends the walk.
        const std::size_t end = length < kDriveStringsChars ? length : kDriveStringsChars - 1;
        std::vector<std::string> drives;
        std::size_t at = 0;
        while (at < end && buffer[at] != '\0') {
            // The length is bounded by end, so a text cut off at the buffer's end still stops
            // there.
            const std::size_t size = strnlen(buffer + at, end - at);
            drives.emplace_back(buffer + at, size);
            at += size + 1;
        }
        return drives;
    }

    DriveType GetDriveType(const std::string& drive) override {
        // The system's drive type code is cast straight into DriveType, whose values are therefore
        // taken to be the system's own.
        return static_cast<DriveType>(::GetDriveTypeA(RootPath(drive).c_str()));
    }

    std::optional<std::int32_t> BusType(const std::string& drive) override {
        if (drive.empty())
            return std::nullopt;
        const char letter = drive[0];
        // The root's type decides first whether a device may be opened at all: unknown, missing
        // and remote roots give nullopt.
        const std::string root = std::string(1, letter) + ":\\";
        switch (::GetDriveTypeA(root.c_str())) {
        case DRIVE_REMOVABLE:
        case DRIVE_FIXED:
        case DRIVE_CDROM:
        case DRIVE_RAMDISK:
            break;
        default:
            return std::nullopt; // a remote drive is never queried
        }
        const std::string path = std::string("\\\\?\\") + letter + ":";
        // Unlike DescriptorTexts, this handle asks for read access, so a drive the process may not
        // read gives nullopt here.
        UniqueHandle handle(::CreateFileA(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        if (!handle) {
            RecordLastError();
            return std::nullopt;
        }
        STORAGE_PROPERTY_QUERY query{};
        query.PropertyId = StorageDeviceProperty;
        query.QueryType = PropertyStandardQuery;
        // The request holds a property id, a query type and a one-byte parameter array, padded to
        // 12 bytes.
        static_assert(sizeof query == 12);
        alignas(STORAGE_DEVICE_DESCRIPTOR) unsigned char descriptor[kDeviceDescriptorBytes] = {};
        DWORD returned = 0;
        if (!::DeviceIoControl(handle.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query,
                               descriptor, sizeof descriptor, &returned, nullptr)) {
            RecordLastError();
            return std::nullopt;
        }
        constexpr std::size_t busEnd = offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) +
                                       sizeof(STORAGE_DEVICE_DESCRIPTOR::BusType);
        if (returned < busEnd)
            return std::nullopt; // the answer stops before the field: no bus type was learned
        STORAGE_BUS_TYPE bus{};
        // The field is copied out rather than read in place, and only after the length check
        // showed that the answer covers it.
        std::memcpy(&bus, descriptor + offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType), sizeof bus);
        return static_cast<std::int32_t>(bus);
    }

    DeviceIdentity Identity(const std::string& drive) override {
        DeviceIdentity identity;
        const std::optional<StorageDescriptorTexts> texts = DescriptorTexts(drive);
        // Only a drive on USB has a USB device to name; its descriptor carries the texts the
        // system names the device by, but not the numeric ids.
        if (!texts || texts->busType != BusTypeUsb)
            return identity;
        UsbDeviceIdentity usb;
        usb.manufacturer = texts->vendor;
        usb.product = texts->product;
        usb.serial = texts->serial;
        identity.usb = std::move(usb);
        return identity;
    }

    std::optional<DiskGeometry> Geometry(const std::string& drive) override {
        const std::optional<std::string> path = DevicePath(drive);
        if (!path)
            return std::nullopt;
        // Geometry opens the device with read and write access, so it fails where only reading is
        // allowed.
        UniqueHandle handle(::CreateFileA(path->c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        if (!handle) {
            RecordLastError();
            return std::nullopt;
        }
        DISK_GEOMETRY native{};
        DWORD returned = 0;
        // Only the four size fields are kept; the media type the request also gives is dropped.
        if (!::DeviceIoControl(handle.Get(), IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &native,
                               sizeof native, &returned, nullptr)) {
            RecordLastError();
            return std::nullopt;
        }
        DiskGeometry geometry;
        geometry.cylinders = static_cast<std::uint64_t>(native.Cylinders.QuadPart);
        geometry.tracksPerCylinder = native.TracksPerCylinder;
        geometry.sectorsPerTrack = native.SectorsPerTrack;
        geometry.bytesPerSector = native.BytesPerSector;
        return geometry;
    }

    std::optional<std::uint64_t> ByteLength(const std::string& drive) override {
        const std::optional<std::string> path = DevicePath(drive);
        if (!path)
            return std::nullopt;
        // The length of what the path opens (the volume of a letter), which is what the raw
        // volume transfers reach.
        UniqueHandle handle(::CreateFileA(path->c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        if (!handle) {
            RecordLastError();
            return std::nullopt;
        }
        // The length comes from its own request rather than from Geometry's cylinder, track and
        // sector counts.
        GET_LENGTH_INFORMATION length{};
        DWORD returned = 0;
        if (!::DeviceIoControl(handle.Get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length,
                               sizeof length, &returned, nullptr)) {
            RecordLastError();
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(length.Length.QuadPart);
    }

    std::optional<DiskFreeSpace> FreeSpace(const std::string& drive) override {
        DWORD sectorsPerCluster = 0;
        DWORD bytesPerSector = 0;
        DWORD freeClusters = 0;
        DWORD totalClusters = 0;
        // The counts are the 32-bit values of GetDiskFreeSpaceA, passed on unchanged in the order
        // sectors per cluster, bytes per sector, free clusters, total clusters.
        if (!::GetDiskFreeSpaceA(RootPath(drive).c_str(), &sectorsPerCluster, &bytesPerSector,
                                 &freeClusters, &totalClusters)) {
            RecordLastError();
            return std::nullopt;
        }
        return DiskFreeSpace{sectorsPerCluster, bytesPerSector, freeClusters, totalClusters};
    }

    std::unique_ptr<IScsiDevice> OpenScsi(const std::string& drive) override {
        const std::optional<std::string> path = DevicePath(drive);
        // A drive with no device path gives nullptr without opening anything; the same holds for
        // the two openers below.
        return path ? OpenScsiDevice(*path) : nullptr;
    }

    std::unique_ptr<IMediaChangeSwitch> OpenMediaChangeSwitch(const std::string& drive) override {
        const std::optional<std::string> path = DevicePath(drive);
        return path ? OpenMediaChange(*path) : nullptr;
    }

    std::unique_ptr<IRawVolume> OpenVolume(const std::string& drive, VolumeAccess access,
                                           VolumeShare share) override {
        const std::optional<std::string> path = DevicePath(drive);
        return path ? OpenRawVolume(*path, access, share) : nullptr;
    }
};

} // namespace

std::unique_ptr<IDriveSystem> MakeWin32Drives() {
    return std::make_unique<Win32DriveSystem>();
}

} // namespace corvane::os::win32_os
