#include "os/linux/linux_target_safety.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/linux/linux_device_identity.h"
#include "os/linux/linux_drive_contents.h"
#include "os/linux/linux_drive_name.h"
#include "os/linux/linux_target.h"
#include "os/linux/linux_write_access.h"

namespace corvane::os::linux_os {
namespace {

// A path as a refusal shows it: a control character (a newline in a mount point named after a
// stick's label, say) written as the kernel's octal escape, so the refusal stays one line and
// no line of it is the path's.
std::string ShownPath(const std::string& path) {
    std::string shown;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += '\\';
            shown += static_cast<char>('0' + (byte >> 6));
            shown += static_cast<char>('0' + ((byte >> 3) & 7));
            shown += static_cast<char>('0' + (byte & 7));
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + ShownPath(item);
    return text;
}

// Why what DescribeTarget found must not be written, or nothing.
std::optional<std::string> InUse(const std::string& drive, const TargetDescription& target) {
    if (target.HoldsSystem()) {
        std::vector<std::string> where;
        for (const auto& m : target.mounts)
            if (m.system)
                where.push_back(m.mountPoint);
        for (const auto& s : target.swaps)
            where.push_back("swap " + s);
        return drive + " holds the running system (" + Joined(where) + "); it is never tested";
    }
    if (!target.mounts.empty()) {
        std::vector<std::string> where;
        for (const auto& m : target.mounts)
            where.push_back(m.mountPoint);
        return drive + " has a mounted file system (" + Joined(where) +
               "); unmount it first, then run the test again";
    }
    if (!target.holders.empty())
        return drive + " is in use by " + Joined(target.holders) +
               ", built on it; remove that first (losetup -d, dmsetup remove, mdadm --stop)";
    if (target.kind == TargetDescription::Kind::RegularFile && FileWrittenElsewhere(drive))
        return drive + " is open for writing in another program; close it there first";
    return std::nullopt;
}

class LinuxTargetSafety : public ITargetSafety {
public:
    explicit LinuxTargetSafety(LinuxDriveEnv env) : env_(std::move(env)) {}

    TargetCheck Check(const std::string& drive) override {
        TargetCheck check;
        check.pin.drive = drive;
        const TargetDescription target = DescribeTarget(env_, drive);
        if (target.kind == TargetDescription::Kind::Missing ||
            target.kind == TargetDescription::Kind::Other) {
            check.refusal = drive + " is not a drive or image file this machine has";
            return check;
        }
        if ((check.refusal = InUse(drive, target)))
            return check;

        const ResolvedDrive resolved = ResolveDrive(env_, drive);
        const bool block = resolved.kind == ResolvedDrive::Kind::BlockDevice;
        // The kernel refuses an exclusive open while anything holds the device: a file system
        // mounted in a namespace no process of ours can see, an external journal, a claim of
        // another program. Closed again at once; the run's own handle claims it for the run.
        const int fd = OpenResolved(resolved, O_RDONLY | O_NONBLOCK | (block ? O_EXCL : 0));
        if (fd < 0) {
            const int error = errno;
            check.refusal = error == EBUSY
                                ? drive + " is held by the system (a file system mounted "
                                          "elsewhere, a journal or another program); nothing "
                                          "was written"
                                : drive + " cannot be opened (" + std::strerror(error) + ")";
            return check;
        }
        check.pin.identity = DeviceIdentity(fd);
        const bool readOnly = block ? DeviceReadOnly(fd) : access(resolved.node.c_str(), W_OK) != 0;
        check.contents = DriveContents(fd);
        close(fd);
        if (readOnly) {
            check.refusal = drive + " is read-only (write-protected); nothing can be tested on it";
            return check;
        }
        if (check.pin.identity.empty())
            check.refusal = drive + " cannot be told apart from another device; it is not tested";
        return check;
    }

    std::optional<int> MissingWriteRights(const std::string& drive) override {
        const int error = WriteAccessError(drive);
        if (error != EACCES && error != EPERM)
            return std::nullopt;
        return error;
    }

private:
    LinuxDriveEnv env_;
};

} // namespace

std::unique_ptr<ITargetSafety> MakeLinuxTargetSafety(LinuxDriveEnv env) {
    return std::make_unique<LinuxTargetSafety>(std::move(env));
}

} // namespace corvane::os::linux_os
