/*
 * Wraps another drive system so that each drive any call names is noted once, in first-touch
 * order, and each raw volume operation is appended to one shared log guarded by a mutex.
 * OpenVolume logs the attempt, then wraps the inner volume in a RecordingVolume. That wrapper
 * forwards every call and logs it with a byte position it tracks itself. Each wrapper keeps a
 * reference to its owner, so the owner must outlive every volume it handed out.
 */
#include "support/recording_drive_system.h"

#include <algorithm>

namespace corvane::os::sim {
namespace {

using Kind = VolumeOperation::Kind;

class RecordingVolume : public IRawVolume {
public:
    RecordingVolume(RecordingDriveSystem& owner, std::string drive,
                    std::unique_ptr<IRawVolume> inner)
        : owner_(owner), drive_(std::move(drive)), inner_(std::move(inner)) {}
    // Close is logged at wherever the last seek, read or write left the position, and always
    // counts as ok.
    ~RecordingVolume() override { owner_.Record({Kind::Close, drive_, position_, 0, true}); }

    bool Seek(std::uint64_t offset) override {
        const bool ok = inner_->Seek(offset);
        // A failed seek is still logged at the offset asked for, but the tracked position stays
        // where it was.
        if (ok)
            position_ = offset;
        owner_.Record({Kind::Seek, drive_, offset, 0, ok});
        return ok;
    }
    IoResult Read(void* buffer, std::uint32_t length) override {
        const IoResult r = inner_->Read(buffer, length);
        // Logged at the position before the call, with the length asked for, then advanced by the
        // bytes actually moved: a short read of 200 of 512 bytes at 1024 logs offset 1024, length
        // 512 and leaves the position at 1224.
        owner_.Record({Kind::Read, drive_, position_, length, r.ok});
        position_ += r.bytes;
        return r;
    }
    IoResult Write(const void* buffer, std::uint32_t length) override {
        const IoResult r = inner_->Write(buffer, length);
        owner_.Record({Kind::Write, drive_, position_, length, r.ok});
        position_ += r.bytes;
        return r;
    }
    bool Flush() override { return Note(Kind::Flush, inner_->Flush()); }
    bool Lock() override { return Note(Kind::Lock, inner_->Lock()); }
    bool Dismount() override { return Note(Kind::Dismount, inner_->Dismount()); }
    bool Unlock() override { return Note(Kind::Unlock, inner_->Unlock()); }
    std::string Identity() const override { return inner_->Identity(); }

private:
    // Flush, lock, dismount and unlock are logged at the current position with length zero.
    bool Note(Kind kind, bool ok) {
        owner_.Record({kind, drive_, position_, 0, ok});
        return ok;
    }
    RecordingDriveSystem& owner_;
    std::string drive_;
    std::unique_ptr<IRawVolume> inner_;
    std::uint64_t position_ = 0;
};

} // namespace

// Returns a copy, so a test can read a snapshot while a worker thread keeps recording.
std::vector<VolumeOperation> RecordingDriveSystem::Operations() const {
    std::lock_guard lock(mutex_);
    return operations_;
}

std::vector<std::string> RecordingDriveSystem::TouchedDrives() const {
    std::lock_guard lock(mutex_);
    return touched_;
}

// Volumes call this from whatever thread uses them, hence the lock.
void RecordingDriveSystem::Record(VolumeOperation op) {
    std::lock_guard lock(mutex_);
    operations_.push_back(std::move(op));
}

void RecordingDriveSystem::Touch(const std::string& drive) {
    std::lock_guard lock(mutex_);
    // A linear scan keeps each drive once while preserving first-touch order.
    if (std::find(touched_.begin(), touched_.end(), drive) == touched_.end())
        touched_.push_back(drive);
}

DriveType RecordingDriveSystem::GetDriveType(const std::string& drive) {
    Touch(drive);
    return inner_.GetDriveType(drive);
}
std::optional<std::int32_t> RecordingDriveSystem::BusType(const std::string& drive) {
    Touch(drive);
    return inner_.BusType(drive);
}
std::optional<DiskGeometry> RecordingDriveSystem::Geometry(const std::string& drive) {
    Touch(drive);
    return inner_.Geometry(drive);
}
std::optional<DiskFreeSpace> RecordingDriveSystem::FreeSpace(const std::string& drive) {
    Touch(drive);
    return inner_.FreeSpace(drive);
}
std::optional<std::uint64_t> RecordingDriveSystem::ByteLength(const std::string& drive) {
    Touch(drive);
    return inner_.ByteLength(drive);
}
std::unique_ptr<IScsiDevice> RecordingDriveSystem::OpenScsi(const std::string& drive) {
    Touch(drive);
    return inner_.OpenScsi(drive);
}
std::unique_ptr<IMediaChangeSwitch>
RecordingDriveSystem::OpenMediaChangeSwitch(const std::string& drive) {
    Touch(drive);
    return inner_.OpenMediaChangeSwitch(drive);
}
std::unique_ptr<IRawVolume>
RecordingDriveSystem::OpenVolume(const std::string& drive, VolumeAccess access, VolumeShare share) {
    Touch(drive);
    auto inner = inner_.OpenVolume(drive, access, share);
    // A failed open is logged too, with ok false. It returns no wrapper, so no Close follows it.
    Record({Kind::Open, drive, 0, 0, inner != nullptr});
    if (!inner)
        return nullptr;
    return std::make_unique<RecordingVolume>(*this, drive, std::move(inner));
}

} // namespace corvane::os::sim
