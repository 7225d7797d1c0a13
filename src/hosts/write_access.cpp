/*
 * Turns a failed write-rights check on a drive into the text shown to the user. The text names the
 * drive and the program, gives the system's words for the errno, and offers a command to run the
 * program again with the rights.
 */
#include "hosts/write_access.h"

#include <cerrno>
#include <cstring>

namespace corvane {

std::string WriteAccessRefusalText(const std::string& drive, const std::string& program,
                                   int error) {
    return "The system does not let " + program + " write to " + drive + " (" +
           std::strerror(error) +
           ").\n\nThe test writes over the whole drive, which only the administrator (root) may "
           "do. Close the program and start it with those rights, for example:\n\n    pkexec " +
           program;
}

std::optional<std::string> WriteAccessRefusal(os::ITargetSafety& targets, const std::string& drive,
                                              const std::string& program) {
    // Only the rights check decides here: an errno goes into the text, and no value means no
    // refusal.
    const std::optional<int> error = targets.MissingWriteRights(drive);
    if (!error)
        return std::nullopt;
    return WriteAccessRefusalText(drive, program, *error);
}

} // namespace corvane
