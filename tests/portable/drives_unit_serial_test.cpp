// The unit serial number page as drives send it, good and bad, read by the parser and asked
// for end to end through the command channel of simulated drives; the notes on a card whose
// identity is blank or made up.
#include <gtest/gtest.h>

#include <vector>

#include "drives/card_notes.h"
#include "drives/unit_serial.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_system.h"

namespace corvane {
namespace {

using Status = UnitSerial::Status;

// A page of code `page` whose length byte says `length` and whose field holds `field`.
std::vector<std::uint8_t> Page(std::uint8_t page, std::size_t length, std::string_view field) {
    std::string bytes = {'\0', static_cast<char>(page), static_cast<char>(length >> 8),
                         static_cast<char>(length & 0xFF)};
    bytes += field;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(UnitSerial, ParsesAnsweredAbsentAndMalformedPages) {
    using namespace std::string_view_literals;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        std::size_t received; // of data.size(); npos: all of it
        Status status;
        std::string text;
    };
    constexpr std::size_t kAll = std::string::npos;
    const Case cases[] = {
        {"plain", Page(0x80, 8, "AA123456"), kAll, Status::Answered, "AA123456"},
        {"right-justified with blanks", Page(0x80, 10, "  AA123456"), kAll, Status::Answered,
         "AA123456"},
        {"NUL padded", Page(0x80, 10, "AA12\0\0\0\0\0\0"sv), kAll, Status::Answered, "AA12"},
        {"blanks inside kept", Page(0x80, 7, "AB CD  "), kAll, Status::Answered, "AB CD"},
        // The page length, not the bytes after it, bounds the serial.
        {"bytes past the page length", Page(0x80, 4, "ABCDEFGH"), kAll, Status::Answered, "ABCD"},
        {"only blanks", Page(0x80, 6, "      "), kAll, Status::Absent, ""},
        {"zero length", Page(0x80, 0, ""), kAll, Status::Absent, ""},
        {"nothing returned", Page(0x80, 8, "AA123456"), 0, Status::Malformed, ""},
        {"three bytes", Page(0x80, 8, "AA123456"), 3, Status::Malformed, ""},
        {"another page", Page(0x83, 8, "AA123456"), kAll, Status::Malformed, ""},
        {"standard data", Page(0x00, 8, "AA123456"), kAll, Status::Malformed, ""},
        {"length past the answer", Page(0x80, 9, "AA123456"), kAll, Status::Malformed, ""},
        {"length past what was received", Page(0x80, 8, "AA123456"), 10, Status::Malformed, ""},
        {"length of 65535", Page(0x80, 0xFFFF, "AA123456"), kAll, Status::Malformed, ""},
        {"control byte",
         Page(0x80, 6,
              "AA\x07"
              "123"),
         kAll, Status::Malformed, ""},
        {"byte above ASCII",
         Page(0x80, 6,
              "AA\xC3\xA9"
              "12"),
         kAll, Status::Malformed, ""},
        {"NUL inside",
         Page(0x80, 6,
              "AA\0"
              "123"sv),
         kAll, Status::Malformed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t received = c.received == kAll ? c.data.size() : c.received;
        const UnitSerial serial = ParseUnitSerial(c.data.data(), c.data.size(), received);
        EXPECT_EQ(serial.status, c.status);
        EXPECT_EQ(serial.text, c.text);
        EXPECT_EQ(serial.why.empty(), c.status != Status::Malformed) << serial.why;
    }
}

TEST(UnitSerial, ReceivedCountBeyondTheBufferReadsOnlyTheBuffer) {
    // A backend that claims more than the buffer holds: the page is judged on the buffer.
    const std::vector<std::uint8_t> data = Page(0x80, 8, "AA12");
    EXPECT_EQ(ParseUnitSerial(data.data(), data.size(), 1000).status, Status::Malformed);
}

// The page asked of a simulated drive through the command channel, as the terminal asks it.
TEST(UnitSerial, AskedOfDrivesThroughTheCommandChannel) {
    using os::sim::InquiryAnswer;
    using os::sim::SerialPage;
    struct Case {
        const char* what;
        SerialPage page;
        std::string serial;
        InquiryAnswer inquiry;
        Status status;
        std::string text;
    };
    const Case cases[] = {
        {"answered", SerialPage::Ok, "4C530001230101117171", InquiryAnswer::Ok, Status::Answered,
         "4C530001230101117171"},
        {"no serial: page not supported", SerialPage::Ok, "", InquiryAnswer::Ok, Status::Absent,
         ""},
        {"page refused", SerialPage::Absent, "X1", InquiryAnswer::Ok, Status::Absent, ""},
        {"request fails", SerialPage::Ok, "X1", InquiryAnswer::Fail, Status::Absent, ""},
        {"no medium", SerialPage::Ok, "X1", InquiryAnswer::Sense, Status::Absent, ""},
        {"short", SerialPage::Short, "X1234", InquiryAnswer::Ok, Status::Malformed, ""},
        {"wrong page", SerialPage::WrongPage, "X1234", InquiryAnswer::Ok, Status::Malformed, ""},
        {"overrun", SerialPage::Overrun, "X1234", InquiryAnswer::Ok, Status::Malformed, ""},
        {"binary", SerialPage::Binary, "X1234", InquiryAnswer::Ok, Status::Malformed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::sim::SimDriveConfig drive;
        drive.name = "E:";
        drive.size = 1 << 20;
        drive.serial = c.serial;
        drive.serialPage = c.page;
        drive.inquiry = c.inquiry;
        os::sim::SimDriveBay bay({drive});
        os::sim::SimSystem system;
        const UnitSerial serial = ReadUnitSerial(bay, system, "E:");
        EXPECT_EQ(serial.status, c.status) << serial.why;
        EXPECT_EQ(serial.text, c.text);
    }
    os::sim::SimDriveBay empty({});
    os::sim::SimSystem system;
    EXPECT_EQ(ReadUnitSerial(empty, system, "E:").status, Status::Absent);
}

TEST(CardNotes, BlankAndMadeUpFieldsAreNoted) {
    struct Case {
        std::optional<std::uint32_t> manufacturer, oem, serial;
        std::size_t notes;
    };
    const Case cases[] = {
        {0x03, 0x5344, 0x12345678, 0},                 // a maker's id, "SD", a serial of its own
        {std::nullopt, std::nullopt, std::nullopt, 0}, // nothing given: nothing to say
        {0x00, 0x5344, 0x12345678, 1},
        {0x03, 0x0000, 0x12345678, 1},
        {0x03, 0xFFFF, 0x12345678, 1},
        {0x03, 0x5344, 0x00000000, 1},
        {0x03, 0x5344, 0xFFFFFFFF, 1},
        {0x00, 0x0000, 0x00000000, 3},
    };
    for (const Case& c : cases) {
        os::CardIdentity card;
        card.manufacturerId = c.manufacturer;
        card.oemId = c.oem;
        card.serial = c.serial;
        EXPECT_EQ(CardNotes(card).size(), c.notes)
            << c.manufacturer.value_or(99) << " " << c.oem.value_or(99) << " "
            << c.serial.value_or(99);
    }
    os::CardIdentity fake;
    fake.manufacturerId = 0;
    ASSERT_EQ(CardNotes(fake).size(), 1U);
    EXPECT_NE(CardNotes(fake)[0].find("counterfeit"), std::string::npos);
}

} // namespace
} // namespace corvane
