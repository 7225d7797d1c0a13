/*
 * Wraps another drive system. Every query and every open that does not write passes straight
 * through, while an open for reading and writing is checked against the pins the user confirmed. A
 * write open needs a pin with the same drive name, and the handle it returns must report the
 * pinned identity. Otherwise Refuse logs the refusal, passes the line to the optional callback,
 * sets the last error and returns null. The owning constructor keeps the inner system in owned_
 * and binds inner_ to it, and ReleaseInner gives it back.
 */
#include "drives/pinned_drives.h"

#include <algorithm>

#include "base/last_error.h"
#include "log/log_state.h"

namespace corvane {

PinnedDriveSystem::PinnedDriveSystem(os::IDriveSystem& inner, std::vector<os::TargetPin> pins,
                                     Refused refused)
    : inner_(inner), pins_(std::move(pins)), refused_(std::move(refused)) {}

// owned_ is declared before inner_, so it already holds the system when *owned_ binds the
// reference.
PinnedDriveSystem::PinnedDriveSystem(std::unique_ptr<os::IDriveSystem> inner,
                                     std::vector<os::TargetPin> pins, Refused refused)
    : owned_(std::move(inner)), inner_(*owned_), pins_(std::move(pins)),
      refused_(std::move(refused)) {}

std::optional<std::vector<std::string>> PinnedDriveSystem::LogicalDriveStrings() {
    return inner_.LogicalDriveStrings();
}
os::DriveType PinnedDriveSystem::GetDriveType(const std::string& drive) {
    return inner_.GetDriveType(drive);
}
std::optional<std::int32_t> PinnedDriveSystem::BusType(const std::string& drive) {
    return inner_.BusType(drive);
}
std::optional<os::DiskGeometry> PinnedDriveSystem::Geometry(const std::string& drive) {
    return inner_.Geometry(drive);
}
std::optional<os::DiskFreeSpace> PinnedDriveSystem::FreeSpace(const std::string& drive) {
    return inner_.FreeSpace(drive);
}
std::optional<std::uint64_t> PinnedDriveSystem::ByteLength(const std::string& drive) {
    return inner_.ByteLength(drive);
}

os::DeviceIdentity PinnedDriveSystem::Identity(const std::string& drive) {
    return inner_.Identity(drive);
}
std::unique_ptr<os::IScsiDevice> PinnedDriveSystem::OpenScsi(const std::string& drive) {
    return inner_.OpenScsi(drive);
}
std::unique_ptr<os::IMediaChangeSwitch>
PinnedDriveSystem::OpenMediaChangeSwitch(const std::string& drive) {
    return inner_.OpenMediaChangeSwitch(drive);
}

std::unique_ptr<os::IRawVolume> PinnedDriveSystem::Refuse(const std::string& drive) {
    // The same line goes to the log and, when one was given, to the callback.
    const std::string line = os::NotConfirmedText(drive);
    LogMessage(line);
    if (refused_)
        refused_(line);
    // Set after the log and the callback have run, right before the null return, as the error a
    // refused open leaves.
    SetLastOsError(kNotConfirmedError);
    return nullptr;
}

std::unique_ptr<os::IRawVolume> PinnedDriveSystem::OpenVolume(const std::string& drive,
                                                              os::VolumeAccess access,
                                                              os::VolumeShare share) {
    // Any access other than ReadWrite goes through without a check against the pins.
    if (access != os::VolumeAccess::ReadWrite)
        return inner_.OpenVolume(drive, access, share);
    // Pins are matched by the exact drive name, and the first match is used.
    const auto pin = std::find_if(pins_.begin(), pins_.end(),
                                  [&](const os::TargetPin& p) { return p.drive == drive; });
    // A drive the user never confirmed is refused without being opened.
    if (pin == pins_.end())
        return Refuse(drive);
    std::unique_ptr<os::IRawVolume> volume = inner_.OpenVolume(drive, access, share);
    // The identity is read from the open handle, so what it names is what will be written.
    if (volume && volume->Identity() != pin->identity)
        return Refuse(drive);
    // A failed inner open returns null here with no refusal, leaving the error that the inner
    // system set.
    return volume;
}

} // namespace corvane
