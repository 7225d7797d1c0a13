/*
 * Asks a drive for its unit serial number page with a six-byte INQUIRY and turns the returned
 * bytes into a UnitSerial. ReadUnitSerial opens the drive through a CScsiCommand.
 * SendUnitSerialInquiry fills the command block, runs it and closes the handle, and
 * ParseUnitSerial checks and trims the answer. A drive that cannot be opened or that fails the
 * command gives the default result, Absent.
 */
#include "drives/unit_serial.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "os/scsi.h"

namespace corvane {
namespace {

constexpr std::size_t kHeaderBytes = 4;

UnitSerial Malformed(std::string why) {
    UnitSerial serial;
    serial.status = UnitSerial::Status::Malformed;
    serial.why = std::move(why);
    return serial;
}

} // namespace

UnitSerial ParseUnitSerial(const std::uint8_t* data, std::size_t size, std::size_t received) {
    // Only bytes that are both inside the buffer and reported as returned are used, so a drive
    // that claims more than the buffer holds cannot push the parse past it.
    const std::size_t have = std::min(size, received);
    if (have < kHeaderBytes)
        return Malformed("short answer: " + std::to_string(have) + " bytes");
    if (data[1] != kUnitSerialPage)
        return Malformed("page code " + std::to_string(data[1]) + " instead of 128");
    // Bytes 2 and 3 hold the big-endian page length, counted after the header. A 12-byte answer
    // with length 8 fits exactly, while length 9 is malformed.
    const std::size_t length = LoadBe16(data + 2);
    if (kHeaderBytes + length > have)
        return Malformed("page length " + std::to_string(length) + " past the " +
                         std::to_string(have) + " bytes returned");
    std::string_view text(reinterpret_cast<const char*>(data + kHeaderBytes), length);
    // Drives pad the field with NULs or blanks, on either side.
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.remove_suffix(1);
    // Only blanks are trimmed at the front, so a leading NUL stays and fails the printable check
    // below.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    for (const char c : text)
        if (c < 0x20 || c > 0x7E)
            return Malformed("a byte outside printable ASCII in the serial");
    UnitSerial serial;
    // A field of nothing but padding keeps the default status, Absent.
    if (text.empty())
        return serial;
    serial.status = UnitSerial::Status::Answered;
    serial.text = std::string(text);
    return serial;
}

int SendUnitSerialInquiry(CScsiCommand& channel, std::uint8_t* data, std::size_t& received) {
    std::memset(data, 0, kUnitSerialLength);
    received = 0;
    channel.CdbByte(0) = os::InquiryLayout::kOpcode;
    channel.CdbByte(1) = 0x01; // EVPD: a vital product data page, not the standard data
    channel.CdbByte(2) = kUnitSerialPage;
    channel.CdbByte(3) = 0;
    channel.CdbByte(4) = static_cast<std::uint8_t>(kUnitSerialLength);
    channel.CdbByte(5) = 0;
    const int result = channel.Execute(os::kScsiDataIn, data, kUnitSerialLength);
    // The backends write the length really moved back into the request.
    received = std::min<std::size_t>(
        kUnitSerialLength,
        os::GetPassThrough32(channel.Block(), os::PassThroughLayout::kDataTransferLength));
    // The handle is closed even when Execute failed.
    channel.CloseAssociateHandle();
    return result;
}

UnitSerial ReadUnitSerial(os::IDriveSystem& drives, os::ISystem& system, const std::string& drive) {
    CScsiCommand channel(drives, system);
    // A drive that cannot be opened gives the default result, Absent, with no reason given.
    if (channel.associate(drive) != 1)
        return {};
    std::uint8_t data[kUnitSerialLength];
    std::size_t received = 0;
    if (SendUnitSerialInquiry(channel, data, received) != 0)
        return {};
    return ParseUnitSerial(data, sizeof data, received);
}

} // namespace corvane
