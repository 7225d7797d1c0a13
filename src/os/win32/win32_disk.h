#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/win32/win32_handle.h"

namespace corvane::os::win32_os {

// The number N of a "\\.\PhysicalDriveN" path (any case); nullopt for any other path.
std::optional<DWORD> PhysicalDriveNumber(const std::string& path);

// One stretch of a volume on a disk.
struct VolumeExtent {
    DWORD disk = 0;
    std::uint64_t startBytes = 0;
    std::uint64_t bytes = 0;
};
// Where the volume path opens ("\\.\E:") lies, one entry per extent; nullopt when the system
// does not say (the code is recorded as the last error).
std::optional<std::vector<VolumeExtent>> ExtentsOfVolume(const std::string& path);

// One volume of the machine: its name ("\\?\Volume{...}", without the final backslash) and
// the paths it is mounted at ("E:\").
struct DiskVolume {
    std::string name;
    std::vector<std::string> mounts;
    std::uint64_t startBytes = 0; // where its extent on the disk starts
};
// Every volume that has an extent on disk.
std::vector<DiskVolume> VolumesOnDisk(DWORD disk);

// Every volume of a disk locked and dismounted for as long as this lives: the system refuses
// writes through the disk's handle to the sectors of a mounted volume that is not.
class DiskVolumeLocks {
public:
    // Locks them all; false (the code recorded) when one refuses, when none stays locked.
    bool Take(DWORD disk);

private:
    std::vector<UniqueHandle> handles_;
};

// What device handle reaches: its device number (and partition, for a volume), length and
// serial number; empty when the system does not say which device it is.
std::string DeviceIdentity(HANDLE handle);

} // namespace corvane::os::win32_os
