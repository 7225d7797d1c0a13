/*
 * Decides whether a named drive may be taken for a destructive command and fixes its identity.
 * TakeDrive runs the checks in order: the drive's type and the allow-fixed rule, the platform's
 * target check, one device named twice, and zero size. Only after all of these does it read the
 * hardware identity. After the user confirms, PinConfirmed rechecks every pin and wraps the
 * platform's drive system in a PinnedDriveSystem; UnpinDrives peels those wrappers off again.
 */
#include "hosts/cli/cli_drive_choice.h"

#include "drives/panel_text.h"
#include "drives/pinned_drives.h"
#include "hosts/cli/cli_hardware_identity.h"
#include "sizetest/size_test_texts.h"

namespace corvane::cli {

std::string ShownName(const std::string& name) {
    constexpr std::size_t kShown = 64;
    // Names up to 128 characters are shown whole; longer ones show their first 64 and their full
    // length.
    if (name.size() <= 2 * kShown)
        return name;
    return name.substr(0, kShown) + "... (" + std::to_string(name.size()) + " characters)";
}

std::optional<DriveIdentity> ChooseDrive(const std::shared_ptr<CDevice>& listed,
                                         os::IDriveSystem& drives, const std::string& drive,
                                         bool allowFixed, std::string& why, const char* verb) {
    // A listed drive skips the type checks here.
    if (listed)
        return IdentifyDrive(drives, listed.get(), drive);
    const os::DriveType type = drives.GetDriveType(drive);
    if (type == os::kDriveNoRootDir || type == os::kDriveUnknown || type == os::kDriveRemote) {
        why = ShownName(drive) + " is not a drive this machine has (corvane-cli list shows the "
                                 "removable ones)";
        return std::nullopt;
    }
    // A fixed or any other non-removable type needs --allow-fixed.
    if (type != os::kDriveRemovable && !allowFixed) {
        why = drive + " is not a removable drive; pass --allow-fixed to " + verb +
              " it anyway (everything on it will be destroyed)";
        return std::nullopt;
    }
    DriveIdentity identity = IdentifyDrive(drives, nullptr, drive);
    // An unlisted drive that reports no sector size is treated as having 512-byte sectors.
    if (identity.sectorSize == 0)
        identity.sectorSize = 512;
    return identity;
}

std::optional<ChosenDrive> TakeDrive(CliDriveSession& session, os::Platform& platform,
                                     const std::string& drive, bool allowFixed,
                                     const std::vector<ChosenDrive>& others, std::string& why,
                                     const char* verb) {
    return TakeDrive(FindListed(session.state, drive), platform, drive, allowFixed, others, why,
                     verb);
}

std::optional<ChosenDrive> TakeDrive(const std::shared_ptr<CDevice>& listed, os::Platform& platform,
                                     const std::string& drive, bool allowFixed,
                                     const std::vector<ChosenDrive>& others, std::string& why,
                                     const char* verb) {
    std::optional<DriveIdentity> identity =
        ChooseDrive(listed, *platform.drives, drive, allowFixed, why, verb);
    if (!identity)
        return std::nullopt;
    // The platform's checks (the bay's for simulated drives, whose names may be a real
    // drive's): in use, read-only, held by the system, and the device pinned.
    os::TargetCheck check;
    // Without a target checker the check stays default-built: no refusal and an empty pin
    // identity.
    if (platform.targets) {
        check = platform.targets->Check(identity->name);
        if (check.refusal) {
            why = *check.refusal;
            return std::nullopt;
        }
    }
    // One device under two names (its node and a link) would be written twice at once.
    if (!check.pin.identity.empty())
        for (const ChosenDrive& other : others)
            if (other.check.pin.identity == check.pin.identity) {
                why = identity->name + " and " + other.identity.name +
                      " are the same device, named twice";
                return std::nullopt;
            }
    // A drive with no sectors is refused before the question, as the window refuses it before
    // it asks: there is nothing to confirm.
    if (identity->reportedSize == 0) {
        why = identity->name + " " + kZeroSectorsText;
        return std::nullopt;
    }
    // Asked only of a drive that passed every check: one INQUIRY, nothing written.
    identity->hardware = ReadHardwareIdentity(*platform.drives, *platform.system, identity->name);
    return ChosenDrive{std::move(*identity), std::move(check)};
}

std::string DestroyedDrivesText(const std::vector<ChosenDrive>& drives) {
    // The heading follows the count; a drive's contents line appears only when the check found
    // something on it.
    std::string text = drives.size() == 1 ? "Everything on this drive will be destroyed:"
                                          : "Everything on these drives will be destroyed:";
    for (const ChosenDrive& c : drives) {
        const DriveIdentity& d = c.identity;
        text += "\n  " + d.name + "  " + ModelText(d) + "  " + FormatSize(d.reportedSize) + " (" +
                std::to_string(d.reportedSize) + " bytes)";
        if (!c.check.contents.empty())
            text += "\n    holds: " + c.check.contents;
    }
    return text;
}

std::optional<std::string> PinConfirmed(os::Platform& platform,
                                        const std::vector<ChosenDrive>& drives,
                                        std::function<void(const std::string&)> refused) {
    // With no target checker nothing is pinned and nothing is refused.
    if (!platform.targets)
        return std::nullopt;
    std::vector<os::TargetPin> pins;
    for (const ChosenDrive& c : drives) {
        // Every pin is rechecked before any wrapping, so the first refusal returns with
        // platform.drives unchanged.
        if (std::optional<std::string> refusal = platform.targets->Recheck(c.check.pin))
            return refusal;
        pins.push_back(c.check.pin);
    }
    // The current drive system moves inside the pinned wrapper, and the refused callback is handed
    // to it.
    platform.drives = std::make_unique<PinnedDriveSystem>(std::move(platform.drives),
                                                          std::move(pins), std::move(refused));
    return std::nullopt;
}

void UnpinDrives(os::Platform& platform, os::IDriveSystem* original) {
    // Unwraps one pinned layer at a time until the original system is back; it stops early at a
    // layer that is not pinned or that hands back no inner system.
    while (platform.drives.get() != original) {
        auto* pinned = dynamic_cast<PinnedDriveSystem*>(platform.drives.get());
        if (pinned == nullptr)
            return;
        std::unique_ptr<os::IDriveSystem> inner = pinned->ReleaseInner();
        if (!inner)
            return;
        platform.drives = std::move(inner);
    }
}

} // namespace corvane::cli
