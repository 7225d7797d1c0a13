#pragma once
// The drive a destructive command is to write: chosen by name as the list keeps it, or (when
// allowed) a drive the system does not call removable.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/cli/cli_drive.h"
#include "os/drives.h"
#include "os/platform.h"

namespace corvane::cli {

// A name as a refusal shows it: whole, unless it is too long to be a drive's, when its start
// and its length say enough.
std::string ShownName(const std::string& name);

// The listed drive of that name (listed: its record in the drive list, or null), or (with
// allowFixed) a drive the system knows but does not call removable, named as given. Empty, with why
// set, when it may not be written. verb is what the command does to it ("test", "fix"), as the
// refusal names it.
std::optional<DriveIdentity> ChooseDrive(const std::shared_ptr<CDevice>& listed,
                                         os::IDriveSystem& drives, const std::string& drive,
                                         bool allowFixed, std::string& why,
                                         const char* verb = "test");

// A drive taken for a destructive run: who it is, and the device the checks pinned with what
// it holds.
struct ChosenDrive {
    DriveIdentity identity;
    os::TargetCheck check;
};

// The drive of that name as ChooseDrive finds it, once the platform's checks let it be
// written (in use, read-only, held by the system; the device pinned), when it is not a device
// among others under another name, and when it has sectors to test. Empty, with why set,
// otherwise. Every mode of every destructive command takes its drives here, before its
// question.
std::optional<ChosenDrive> TakeDrive(CliDriveSession& session, os::Platform& platform,
                                     const std::string& drive, bool allowFixed,
                                     const std::vector<ChosenDrive>& others, std::string& why,
                                     const char* verb = "test");
// The same for the drive whose record in the list is listed (null: not in the list), for a
// host that keeps its own list.
std::optional<ChosenDrive> TakeDrive(const std::shared_ptr<CDevice>& listed, os::Platform& platform,
                                     const std::string& drive, bool allowFixed,
                                     const std::vector<ChosenDrive>& others, std::string& why,
                                     const char* verb = "test");

// What the question of a destructive run names before it asks: every drive whose data is
// destroyed, and what it holds today where the system tells.
std::string DestroyedDrivesText(const std::vector<ChosenDrive>& drives);

// After the question, which may have waited long: each drive is checked again, and from then
// on the platform opens a volume for writing only on the very devices confirmed (a refused
// open is told to refused, in a line). Returns the first refusal, with nothing pinned.
std::optional<std::string> PinConfirmed(os::Platform& platform,
                                        const std::vector<ChosenDrive>& drives,
                                        std::function<void(const std::string&)> refused);

// Once the run has ended: the platform's drives are again original, the system that was
// pinned, for a host that goes on to other runs. Nothing may be using the drives meanwhile.
void UnpinDrives(os::Platform& platform, os::IDriveSystem* original);

} // namespace corvane::cli
