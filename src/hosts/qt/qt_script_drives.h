#pragma once
#include <memory>
#include <set>
#include <string>

#include "os/drives.h"

namespace corvane::qt {

// The machine's drives as a script sees them: the drives it names (a loop device of an
// end-to-end test) count as removable, so the window lists them; everything else is passed on
// unchanged. Only a script makes one (see qt_gui_script.h).
class ScriptDrives : public os::IDriveSystem {
public:
    ScriptDrives(std::unique_ptr<os::IDriveSystem> inner, std::set<std::string> removable)
        : inner_(std::move(inner)), removable_(std::move(removable)) {}

    std::optional<std::vector<std::string>> LogicalDriveStrings() override {
        return inner_->LogicalDriveStrings();
    }
    os::DriveType GetDriveType(const std::string& drive) override {
        const os::DriveType type = inner_->GetDriveType(drive);
        return type == os::kDriveFixed && removable_.contains(drive) ? os::kDriveRemovable : type;
    }
    std::optional<std::int32_t> BusType(const std::string& drive) override {
        return inner_->BusType(drive);
    }
    std::optional<os::DiskGeometry> Geometry(const std::string& drive) override {
        return inner_->Geometry(drive);
    }
    std::optional<os::DiskFreeSpace> FreeSpace(const std::string& drive) override {
        return inner_->FreeSpace(drive);
    }
    std::optional<std::uint64_t> ByteLength(const std::string& drive) override {
        return inner_->ByteLength(drive);
    }
    std::unique_ptr<os::IScsiDevice> OpenScsi(const std::string& drive) override {
        return inner_->OpenScsi(drive);
    }
    std::unique_ptr<os::IMediaChangeSwitch>
    OpenMediaChangeSwitch(const std::string& drive) override {
        return inner_->OpenMediaChangeSwitch(drive);
    }
    std::unique_ptr<os::IRawVolume> OpenVolume(const std::string& drive, os::VolumeAccess access,
                                               os::VolumeShare share) override {
        return inner_->OpenVolume(drive, access, share);
    }

private:
    std::unique_ptr<os::IDriveSystem> inner_;
    std::set<std::string> removable_;
};

} // namespace corvane::qt
