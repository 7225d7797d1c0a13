#pragma once
// The drive a destructive command is to write: chosen by name as the list keeps it, or (when
// allowed) a drive the system does not call removable.
#include <optional>
#include <string>

#include "hosts/cli/cli_drive.h"
#include "os/drives.h"

namespace corvane::cli {

// A name as a refusal shows it: whole, unless it is too long to be a drive's, when its start
// and its length say enough.
std::string ShownName(const std::string& name);

// The listed drive of that name, or (with allowFixed) a drive the system knows but does not
// call removable, named as given. Empty, with why set, when it may not be written. verb is what
// the command does to it ("test", "fix"), as the refusal names it.
std::optional<DriveIdentity> ChooseDrive(CliDriveSession& session, os::IDriveSystem& drives,
                                         const std::string& drive, bool allowFixed,
                                         std::string& why, const char* verb = "test");

} // namespace corvane::cli
