/*
 * Tells, from permissions alone, whether this process may read and write a drive, resolving its
 * name to a node first.
 */
#include "os/linux/linux_write_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os/linux/linux_drive_env.h"
#include "os/linux/linux_drive_name.h"

namespace corvane::os::linux_os {

int WriteAccessError(const std::string& drive) {
    const ResolvedDrive resolved = ResolveDrive(LinuxDriveEnv{}, drive);
    if (resolved.kind == ResolvedDrive::Kind::Missing)
        return resolved.error != 0 ? resolved.error : ENOENT;
    return ::faccessat(AT_FDCWD, resolved.node.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

} // namespace corvane::os::linux_os
