#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "drives/scsi_command.h"
#include "os/drives.h"
#include "os/system.h"

namespace corvane {

// The vital product data page that holds the unit serial number.
inline constexpr std::uint8_t kUnitSerialPage = 0x80;
// The bytes asked for: the page's four-byte header and a serial of up to 248 characters, which
// is more than any drive reports and stays below the 255 that some USB bridges choke beyond.
inline constexpr std::uint32_t kUnitSerialLength = 252;

// What a drive answered to the unit serial number page.
struct UnitSerial {
    enum class Status {
        Answered,  // a serial of printable characters
        Absent,    // the command failed, the page is not supported, or it holds only blanks
        Malformed, // an answer that is not a valid page: why says how
    };
    Status status = Status::Absent;
    std::string text; // trimmed of blanks; empty unless Answered
    std::string why;  // Malformed only
};

// Reads the page from data, of which received bytes were returned (more than size are never
// read). The page must carry code 0x80 and a length within what was returned. The serial is
// taken without its NUL padding and its leading and trailing blanks; a byte left outside
// printable ASCII makes the page malformed, as the text could not be shown as the drive means it.
UnitSerial ParseUnitSerial(const std::uint8_t* data, std::size_t size, std::size_t received);

// Asks the drive behind channel for the page (INQUIRY with EVPD set) into data, a buffer of
// kUnitSerialLength bytes that is zeroed first, and closes the handle afterwards. 0 on success,
// with received set to the bytes the drive returned.
int SendUnitSerialInquiry(CScsiCommand& channel, std::uint8_t* data, std::size_t& received);

// Opens drive for commands, asks for its unit serial number and closes it again.
UnitSerial ReadUnitSerial(os::IDriveSystem& drives, os::ISystem& system, const std::string& drive);

} // namespace corvane
