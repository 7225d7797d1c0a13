#include "hosts/cli/cli_drive_choice.h"

namespace corvane::cli {

std::string ShownName(const std::string& name) {
    constexpr std::size_t kShown = 64;
    if (name.size() <= 2 * kShown)
        return name;
    return name.substr(0, kShown) + "... (" + std::to_string(name.size()) + " characters)";
}

std::optional<DriveIdentity> ChooseDrive(CliDriveSession& session, os::IDriveSystem& drives,
                                         const std::string& drive, bool allowFixed,
                                         std::string& why, const char* verb) {
    if (const std::shared_ptr<CDevice> record = FindListed(session.state, drive))
        return IdentifyDrive(drives, record.get(), drive);
    const os::DriveType type = drives.GetDriveType(drive);
    if (type == os::kDriveNoRootDir || type == os::kDriveUnknown || type == os::kDriveRemote) {
        why = ShownName(drive) + " is not a drive this machine has (corvane-cli list shows the "
                                 "removable ones)";
        return std::nullopt;
    }
    if (type != os::kDriveRemovable && !allowFixed) {
        why = drive + " is not a removable drive; pass --allow-fixed to " + verb +
              " it anyway (everything on it will be destroyed)";
        return std::nullopt;
    }
    DriveIdentity identity = IdentifyDrive(drives, nullptr, drive);
    if (identity.sectorSize == 0)
        identity.sectorSize = 512;
    return identity;
}

} // namespace corvane::cli
