// The INQUIRY answer and its sense data as a drive returns them: the whole request block, the
// returned byte count and the data, each from the input. The channel must give 0 or 1, and
// the identity must keep its fields' sizes whatever the drive sends; the same answer to the
// unit serial number page gives a printable serial or none.
#include <cstring>
#include <memory>

#include "drives/inquiry.h"
#include "drives/scsi_command.h"
#include "drives/unit_serial.h"
#include "fuzz_support.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_system.h"

namespace {

using namespace corvane;

struct Answer {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// A drive whose pass-through returns the input: a flag for the request's own result, the 64
// bytes of the block as the driver hands it back (status, sense, lengths), the byte count,
// then the data.
class InputDevice : public os::IScsiDevice {
public:
    explicit InputDevice(Answer answer) : answer_(answer) {}
    bool PassThroughDirect(os::PassThroughBlock& block, void* buffer,
                           std::uint32_t& bytesReturned) override {
        std::size_t at = 0;
        auto take = [&](void* to, std::size_t n) {
            const std::size_t k = std::min(n, answer_.size - std::min(at, answer_.size));
            if (k != 0)
                std::memcpy(to, answer_.data + at, k);
            at += n;
        };
        std::uint8_t ok = 1;
        take(&ok, 1);
        // The driver writes the block back whole; what it asked for must stay a request the
        // buffer can hold, as the system checks that before any byte moves.
        const std::uint32_t asked =
            os::GetPassThrough32(block, os::PassThroughLayout::kDataTransferLength);
        take(block.data(), block.size());
        take(&bytesReturned, sizeof bytesReturned);
        if (buffer != nullptr)
            take(buffer, asked);
        return (ok & 1) != 0;
    }

private:
    Answer answer_;
};

class InputDrives : public os::IDriveSystem {
public:
    explicit InputDrives(Answer answer) : answer_(answer) {}
    std::optional<std::vector<std::string>> LogicalDriveStrings() override { return {}; }
    os::DriveType GetDriveType(const std::string&) override { return os::kDriveRemovable; }
    std::optional<std::int32_t> BusType(const std::string&) override { return std::nullopt; }
    std::optional<os::DiskGeometry> Geometry(const std::string&) override { return std::nullopt; }
    std::optional<os::DiskFreeSpace> FreeSpace(const std::string&) override { return std::nullopt; }
    std::optional<std::uint64_t> ByteLength(const std::string&) override { return std::nullopt; }
    std::unique_ptr<os::IScsiDevice> OpenScsi(const std::string&) override {
        return std::make_unique<InputDevice>(answer_);
    }
    std::unique_ptr<os::IMediaChangeSwitch> OpenMediaChangeSwitch(const std::string&) override {
        return nullptr;
    }
    std::unique_ptr<os::IRawVolume> OpenVolume(const std::string&, os::VolumeAccess,
                                               os::VolumeShare) override {
        return nullptr;
    }

private:
    Answer answer_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputDrives drives({data, size});
    os::sim::SimSystem system;
    CScsiCommand channel(drives, system);
    channel.associate("E:");
    std::uint8_t answer[kInquiryLength];
    const int result = SendInquiry(channel, answer);
    FUZZ_CHECK(result == 0 || result == 1, std::to_string(result));
    const InquiryIdentity id = ParseInquiry(answer);
    FUZZ_CHECK(id.peripheralType >= 0 && id.peripheralType <= 255,
               std::to_string(id.peripheralType));
    FUZZ_CHECK(id.vendorEmpty == (answer[8] == 0), "vendor emptiness");
    FUZZ_CHECK(id.vendorProduct.size() <= 8 + 1 + 16, id.vendorProduct);
    FUZZ_CHECK(id.revision.size() <= 4, id.revision);
    FUZZ_CHECK(id.vendorProduct.find('\0') == std::string::npos, "NUL in vendor and product");
    FUZZ_CHECK(id.revision.find('\0') == std::string::npos, "NUL in revision");

    // The same answer to the unit serial number page: a serial is printable, trimmed and
    // within the page; anything else is absent or named malformed.
    InputDrives serialDrives({data, size});
    CScsiCommand serialChannel(serialDrives, system);
    serialChannel.associate("E:");
    std::uint8_t page[kUnitSerialLength];
    std::size_t received = 0;
    const int sent = SendUnitSerialInquiry(serialChannel, page, received);
    FUZZ_CHECK(sent == 0 || sent == 1, std::to_string(sent));
    FUZZ_CHECK(received <= kUnitSerialLength, std::to_string(received));
    const UnitSerial serial = ParseUnitSerial(page, sizeof page, received);
    switch (serial.status) {
    case UnitSerial::Status::Answered:
        FUZZ_CHECK(!serial.text.empty() && serial.text.size() <= kUnitSerialLength - 4,
                   serial.text);
        FUZZ_CHECK(serial.text.front() != ' ' && serial.text.back() != ' ', serial.text);
        for (const char c : serial.text)
            FUZZ_CHECK(c >= 0x20 && c <= 0x7E, serial.text);
        break;
    case UnitSerial::Status::Absent:
        FUZZ_CHECK(serial.text.empty() && serial.why.empty(), serial.text + serial.why);
        break;
    case UnitSerial::Status::Malformed:
        FUZZ_CHECK(serial.text.empty() && !serial.why.empty(), serial.text);
        break;
    }
    return 0;
}
