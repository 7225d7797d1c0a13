/*
 * Simulated operating-system handles over a SimDrive: raw volume handles, a SCSI pass-through
 * device that answers only INQUIRY, and a media change switch. OpenSimVolume and OpenSimScsi open
 * the drive first. On refusal they set the last OS error and return nullptr. Each handle keeps the
 * drive alive through a shared_ptr. The volume and SCSI handles hand their open id back to the
 * drive's Close when destroyed. Failures are reported as the real backends report them: the last
 * OS error is set, then false or a failed IoResult is returned.
 */
#include "os/sim/sim_handles.h"

#include <algorithm>
#include <cstring>

#include "base/last_error.h"
#include "os/scsi.h"
#include "os/sim/sim_error_codes.h"

namespace corvane::os::sim {
namespace {

using Layout = PassThroughLayout;

constexpr std::uint8_t kCheckCondition = 0x02;
constexpr std::uint8_t kFixedSense = 0x70;
constexpr std::uint8_t kSenseNotReady = 0x02;
constexpr std::uint8_t kSenseIllegalRequest = 0x05;
constexpr std::uint8_t kAscMediumNotPresent = 0x3A;
constexpr std::uint8_t kAscInvalidOpcode = 0x20;
constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;
constexpr std::uint8_t kUnitSerialPage = 0x80;

// Passes the result through and sets the last OS error only on failure, so a success leaves an
// earlier error untouched.
IoResult Recorded(IoResult result) {
    if (!result.ok)
        SetLastOsError(result.error);
    return result;
}

// Zero means success and leaves the last error as it was; any other code is recorded and gives
// false.
bool Succeeded(std::uint32_t error) {
    if (error != 0)
        SetLastOsError(error);
    return error == 0;
}

// A volume handle with its own position: each Read or Write starts at position_ and advances it by
// r.bytes, the count the drive reported, whatever the outcome.
class SimVolume : public IRawVolume {
public:
    SimVolume(std::shared_ptr<SimDrive> drive, std::uint64_t id, VolumeAccess access)
        : drive_(std::move(drive)), id_(id), access_(access) {}
    ~SimVolume() override { drive_->Close(id_); }

    // Only the drive's presence is checked; any offset is accepted, and one past the end shows up
    // on the next Read or Write.
    bool Seek(std::uint64_t offset) override {
        if (!Present())
            return false;
        position_ = offset;
        return true;
    }
    IoResult Read(void* buffer, std::uint32_t length) override {
        const IoResult r = Recorded(drive_->Read(position_, buffer, length));
        position_ += r.bytes;
        return r;
    }
    IoResult Write(const void* buffer, std::uint32_t length) override {
        // Checked before the drive is touched, so a read-only handle fails with access denied and
        // its position stays where it was.
        if (access_ != VolumeAccess::ReadWrite)
            return Recorded(IoResult{false, 0, kSimErrorAccessDenied});
        const IoResult r = Recorded(drive_->Write(position_, buffer, length));
        position_ += r.bytes;
        return r;
    }
    // Flush and Dismount do nothing beyond the presence check.
    bool Flush() override { return Present(); }
    // Lock and Unlock pass this handle's open id, so the drive can tell which handle asks.
    bool Lock() override { return Succeeded(drive_->Lock(id_)); }
    bool Dismount() override { return Present(); }
    bool Unlock() override { return Succeeded(drive_->Unlock(id_)); }
    std::string Identity() const override { return drive_->Identity(); }

private:
    // A handle to a drive that vanished fails every call.
    bool Present() const { return Succeeded(drive_->Gone() ? kSimErrorGone : 0); }
    std::shared_ptr<SimDrive> drive_;
    std::uint64_t id_;
    VolumeAccess access_;
    std::uint64_t position_ = 0;
};

// Sets CHECK CONDITION and an 18-byte fixed-format sense block: response code at byte 0, sense key
// at byte 2, and ASC at byte 12. The additional length at byte 7 is 10, so 8 + 10 = 18 bytes; ASCQ
// stays 0.
void PutSense(PassThroughBlock& block, std::uint8_t key, std::uint8_t asc) {
    block[Layout::kScsiStatus] = kCheckCondition;
    std::uint8_t* sense = block.data() + Layout::kSense;
    std::memset(sense, 0, 18);
    sense[0] = kFixedSense;
    sense[2] = key;
    sense[7] = 10; // additional sense length
    sense[12] = asc;
}

class SimScsiDevice : public IScsiDevice {
public:
    SimScsiDevice(std::shared_ptr<SimDrive> drive, std::uint64_t id)
        : drive_(std::move(drive)), id_(id) {}
    ~SimScsiDevice() override { drive_->Close(id_); }

    // A gone drive or an inquiry set to Fail makes the call itself fail, with false and a last
    // error. Past those checks it returns true and reports the SCSI outcome in the block. A
    // non-INQUIRY opcode, the Sense setting and an unknown VPD page each get their own sense data
    // and a transfer length of 0.
    bool PassThroughDirect(PassThroughBlock& block, void* dataBuffer,
                           std::uint32_t& bytesReturned) override {
        const SimDriveConfig& config = drive_->Config();
        if (drive_->Gone()) {
            SetLastOsError(kSimErrorGone);
            return false;
        }
        if (config.inquiry == InquiryAnswer::Fail) {
            SetLastOsError(kSimErrorIo);
            return false;
        }
        // The whole block size is reported on every call that reaches the device, whatever amount
        // of data moved.
        bytesReturned = Layout::kBlockSize;
        const std::uint8_t opcode = block[Layout::kCdb];
        if (opcode != InquiryLayout::kOpcode) {
            PutSense(block, kSenseIllegalRequest, kAscInvalidOpcode);
            SetPassThrough32(block, Layout::kDataTransferLength, 0);
            return true;
        }
        if (config.inquiry == InquiryAnswer::Sense) {
            PutSense(block, kSenseNotReady, kAscMediumNotPresent);
            SetPassThrough32(block, Layout::kDataTransferLength, 0);
            return true;
        }
        // Sized for the larger answer: kSimVpdBytes (255) also holds the 96-byte standard data.
        std::uint8_t data[kSimVpdBytes];
        std::size_t size = kSimInquiryBytes;
        // The EVPD bit is bit 0 of CDB byte 1; the page code is in byte 2.
        const bool vpd = (block[Layout::kCdb + 1] & 0x01) != 0;
        if (!vpd) {
            BuildSimInquiry(config, data);
        } else {
            // Of the vital product data pages the bay's drives know the unit serial number.
            const std::optional<std::size_t> page = block[Layout::kCdb + 2] == kUnitSerialPage
                                                        ? BuildSimSerialPage(config, data)
                                                        : std::nullopt;
            if (!page) {
                PutSense(block, kSenseIllegalRequest, kAscInvalidFieldInCdb);
                SetPassThrough32(block, Layout::kDataTransferLength, 0);
                return true;
            }
            size = *page;
        }
        const std::uint32_t allocation = CdbAllocationLength(block);
        // The smallest of the caller's transfer length, the CDB allocation length and the bytes
        // built. For example, 255, 36 and 96 give 36 bytes copied, and that figure is written back
        // as the transfer length.
        const std::uint32_t length =
            std::min<std::uint32_t>({GetPassThrough32(block, Layout::kDataTransferLength),
                                     allocation, static_cast<std::uint32_t>(size)});
        // With no buffer nothing is copied, but the length is still reported.
        if (dataBuffer != nullptr)
            std::memcpy(dataBuffer, data, length);
        SetPassThrough32(block, Layout::kDataTransferLength, length);
        block[Layout::kScsiStatus] = 0;
        return true;
    }

private:
    std::shared_ptr<SimDrive> drive_;
    std::uint64_t id_;
};

// Control ignores its flag, reports zero bytes and fails only once the drive is gone. It takes no
// open id, so there is nothing to close.
class SimMediaChangeSwitch : public IMediaChangeSwitch {
public:
    explicit SimMediaChangeSwitch(std::shared_ptr<SimDrive> drive) : drive_(std::move(drive)) {}
    bool Control(bool, std::uint32_t& bytesReturned) override {
        bytesReturned = 0;
        return Succeeded(drive_->Gone() ? kSimErrorGone : 0);
    }
    bool Close() override { return true; }

private:
    std::shared_ptr<SimDrive> drive_;
};

// A field of the INQUIRY data: the text blank-padded to width, or zeros for an empty text.
void PutField(std::uint8_t* at, const std::string& text, std::size_t width) {
    // An empty text leaves the field as the zeros the caller wrote. A longer text is cut at width;
    // for example "Disk" in width 8 becomes "Disk    ".
    if (text.empty())
        return;
    std::memset(at, ' ', width);
    std::memcpy(at, text.data(), std::min(width, text.size()));
}

} // namespace

// Byte 4 is the additional length, counting the bytes after it: 96 - 5 = 91.
void BuildSimInquiry(const SimDriveConfig& config, std::uint8_t* data) {
    std::memset(data, 0, kSimInquiryBytes);
    data[0] = config.peripheral;
    // The removable-medium flag follows the configured drive type.
    data[1] = config.type == kDriveRemovable ? 0x80 : 0x00; // removable medium bit
    data[2] = 0x06;                                         // SPC-4
    data[3] = 0x02;                                         // response data format
    data[4] = static_cast<std::uint8_t>(kSimInquiryBytes - 5);
    using F = InquiryLayout;
    PutField(data + F::kVendorAt, config.vendor, F::kVendorWidth);
    PutField(data + F::kProductAt, config.product, F::kProductWidth);
    PutField(data + F::kRevisionAt, config.revision, F::kRevisionWidth);
}

// Returns nullopt for Absent, or for Ok with an empty serial; the fault modes still build a page
// from an empty serial. The 4-byte header holds peripheral, page code and page length at bytes 0,
// 1 and 3. The serial is cut at 255 - 4 = 251 bytes.
std::optional<std::size_t> BuildSimSerialPage(const SimDriveConfig& config, std::uint8_t* data) {
    if (config.serialPage == SerialPage::Absent ||
        (config.serialPage == SerialPage::Ok && config.serial.empty()))
        return std::nullopt;
    std::memset(data, 0, kSimVpdBytes);
    const std::size_t length = std::min(config.serial.size(), kSimVpdBytes - 4);
    data[0] = config.peripheral;
    data[1] = config.serialPage == SerialPage::WrongPage ? 0x83 : kUnitSerialPage;
    data[3] = static_cast<std::uint8_t>(length);
    std::memcpy(data + 4, config.serial.data(), length);
    switch (config.serialPage) {
    case SerialPage::Short:
        // Only the first two header bytes are sent, so the page-length byte never arrives.
        return 2;
    case SerialPage::Overrun:
        // The page claims more than the drive then sends.
        data[3] = static_cast<std::uint8_t>(length + 16);
        break;
    case SerialPage::Binary:
        // Puts a non-printable byte in the middle of the serial; a 10-byte serial gets it at
        // data[9].
        data[4 + length / 2] = 0x07;
        break;
    default:
        break;
    }
    return 4 + length;
}

std::unique_ptr<IRawVolume> OpenSimVolume(const std::shared_ptr<SimDrive>& drive,
                                          VolumeAccess access, VolumeShare share) {
    // The share mode is the drive's to refuse. The access mode is kept by the handle and checked
    // only on Write.
    const SimDrive::Opened opened = drive->Open(share);
    if (opened.error != 0) {
        SetLastOsError(opened.error);
        return nullptr;
    }
    return std::make_unique<SimVolume>(drive, opened.id, access);
}

std::unique_ptr<IScsiDevice> OpenSimScsi(const std::shared_ptr<SimDrive>& drive) {
    // SCSI handles always ask for read-write sharing.
    const SimDrive::Opened opened = drive->Open(VolumeShare::ReadWrite);
    if (opened.error != 0) {
        SetLastOsError(opened.error);
        return nullptr;
    }
    return std::make_unique<SimScsiDevice>(drive, opened.id);
}

std::unique_ptr<IMediaChangeSwitch>
OpenSimMediaChangeSwitch(const std::shared_ptr<SimDrive>& drive) {
    // Opens nothing on the drive, so it cannot fail and never sets the last error.
    return std::make_unique<SimMediaChangeSwitch>(drive);
}

} // namespace corvane::os::sim
