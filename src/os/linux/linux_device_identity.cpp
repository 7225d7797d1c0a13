#include "os/linux/linux_device_identity.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>

// Older kernel headers lack the media sequence request (Linux 5.15).
#ifndef BLKGETDISKSEQ
#define BLKGETDISKSEQ _IOR(0x12, 128, __u64)
#endif

namespace corvane::os::linux_os {

std::string DeviceIdentity(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return {};
    if (S_ISREG(st.st_mode))
        return "file " + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)) +
               " inode " + std::to_string(st.st_ino) + " size " + std::to_string(st.st_size);
    if (!S_ISBLK(st.st_mode))
        return {};
    std::uint64_t size = 0;
    if (ioctl(fd, BLKGETSIZE64, &size) != 0)
        return {};
    std::string identity =
        "block " + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    // A kernel without media sequence numbers leaves the number and the size to tell devices
    // apart.
    __u64 sequence = 0;
    if (ioctl(fd, BLKGETDISKSEQ, &sequence) == 0)
        identity += " sequence " + std::to_string(sequence);
    return identity + " size " + std::to_string(size);
}

bool DeviceReadOnly(int fd) {
    int readOnly = 0;
    return ioctl(fd, BLKROGET, &readOnly) == 0 && readOnly != 0;
}

} // namespace corvane::os::linux_os
