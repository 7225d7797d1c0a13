#include "hosts/write_access.h"

#include <cerrno>
#include <cstring>

#include "os/last_error.h"

namespace corvane {

std::optional<std::string> WriteAccessRefusal(os::IDriveSystem& drives, const std::string& drive,
                                              const std::string& program) {
    // Opened as the test opens it, and closed at once: nothing is read or written.
    if (drives.OpenVolume(drive, os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite))
        return std::nullopt;
    const int error = static_cast<int>(os::LastOsError());
    if (error != EACCES && error != EPERM)
        return std::nullopt;
    return "The system does not let " + program + " write to " + drive + " (" +
           std::strerror(error) +
           ").\n\nThe test writes over the whole drive, which only the administrator (root) may "
           "do. Close the program and start it with those rights, for example:\n\n    pkexec " +
           program;
}

} // namespace corvane
