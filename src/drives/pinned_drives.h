#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/drives.h"
#include "os/target_safety.h"

namespace corvane {

// The code a refused open leaves as the last error: the device named is not the one confirmed
// (ENODEV, "No such device", on the systems that pin their targets).
inline constexpr std::uint32_t kNotConfirmedError = 19;

// The machine's drives as a destructive run sees them once the user has answered: every query
// passes through, and a volume is opened for writing only on a pinned drive, and only when the
// handle reached the very device that was pinned (a link moved or a stick swapped between the
// question and the open is refused, with nothing written). A refusal is logged and told to
// refused; the open then fails as any refused open does.
class PinnedDriveSystem : public os::IDriveSystem {
public:
    using Refused = std::function<void(const std::string& line)>;
    PinnedDriveSystem(os::IDriveSystem& inner, std::vector<os::TargetPin> pins,
                      Refused refused = {});
    // Owns inner.
    PinnedDriveSystem(std::unique_ptr<os::IDriveSystem> inner, std::vector<os::TargetPin> pins,
                      Refused refused = {});

    std::optional<std::vector<std::string>> LogicalDriveStrings() override;
    os::DriveType GetDriveType(const std::string& drive) override;
    std::optional<std::int32_t> BusType(const std::string& drive) override;
    std::optional<os::DiskGeometry> Geometry(const std::string& drive) override;
    std::optional<os::DiskFreeSpace> FreeSpace(const std::string& drive) override;
    std::optional<std::uint64_t> ByteLength(const std::string& drive) override;
    os::DeviceIdentity Identity(const std::string& drive) override;
    std::unique_ptr<os::IScsiDevice> OpenScsi(const std::string& drive) override;
    std::unique_ptr<os::IMediaChangeSwitch>
    OpenMediaChangeSwitch(const std::string& drive) override;
    std::unique_ptr<os::IRawVolume> OpenVolume(const std::string& drive, os::VolumeAccess access,
                                               os::VolumeShare share) override;

    // The drive system it owns, given back once the run it pinned for has ended (a window
    // runs one destructive run after another on the same drives); null when it owns none.
    // This object is then only to be destroyed.
    std::unique_ptr<os::IDriveSystem> ReleaseInner() { return std::move(owned_); }

private:
    std::unique_ptr<os::IRawVolume> Refuse(const std::string& drive);

    std::unique_ptr<os::IDriveSystem> owned_;
    os::IDriveSystem& inner_;
    std::vector<os::TargetPin> pins_;
    Refused refused_;
};

} // namespace corvane
