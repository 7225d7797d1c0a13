#pragma once
#include <string>

namespace corvane::os::linux_os {

// Whether this process may open drive (a name such as "sdb", or a path) for reading and
// writing, asked of the permissions alone (faccessat with the effective ids): nothing is
// opened, so no udev change event follows. 0 when it may, else the errno (EACCES, EPERM, or
// ENOENT when there is no such node).
int WriteAccessError(const std::string& drive);

} // namespace corvane::os::linux_os
