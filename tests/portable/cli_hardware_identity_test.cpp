// The identity line and the JSON identity fields of a drive's physical device: a USB stick
// named with and without its ids, a card whose registers are blank, a page that was not valid,
// and a drive that gives nothing.
#include <gtest/gtest.h>

#include "hosts/cli/cli_hardware_identity.h"
#include "hosts/cli/cli_report_json.h"

namespace corvane::cli {
namespace {

// A USB stick with both ids and a unit serial equal to the descriptor's serial, so the line below
// shows the ids as four hex digits and both serials.
HardwareIdentity Stick() {
    HardwareIdentity h;
    h.unitSerial = "4C530001230101117171";
    h.device.usb =
        os::UsbDeviceIdentity{0x0781, 0x5567, "SanDisk", "Cruzer Blade", "4C530001230101117171"};
    return h;
}

// A card whose manufacturer id and serial are zero; each zero gives one note, so the JSON test
// expects two notes and the line names both. The OEM id shows as the text SD in both outputs.
os::CardIdentity BlankCard() {
    os::CardIdentity card;
    card.manufacturerId = 0;
    card.oemId = 0x5344;
    card.name = "SD64G";
    card.revision = "1.0";
    card.serial = 0;
    card.date = "01/2000";
    return card;
}

TEST(HardwareIdentityText, OneLineOfWhatIsKnown) {
    EXPECT_EQ(IdentityLineText(Stick()),
              "Identity: USB 0781:5567 SanDisk Cruzer Blade, serial 4C530001230101117171, unit "
              "serial 4C530001230101117171");

    HardwareIdentity windows; // the descriptor's texts, no ids, no unit serial
    windows.device.usb = os::UsbDeviceIdentity{std::nullopt, std::nullopt, "SanDisk", "", "AB12"};
    EXPECT_EQ(IdentityLineText(windows), "Identity: USB SanDisk, serial AB12");

    HardwareIdentity card;
    card.device.card = BlankCard();
    const std::string line = IdentityLineText(card);
    // rfind at position 0 checks that the line starts with this prefix; the notes in the
    // parentheses after it are checked by substring.
    EXPECT_EQ(line.rfind("Identity: card manufacturer 0x00 OEM SD SD64G rev 1.0, serial "
                         "0x00000000, made 01/2000 (",
                         0),
              0U)
        << line;
    EXPECT_NE(line.find("manufacturer id 0"), std::string::npos) << line;
    EXPECT_NE(line.find("serial is blank"), std::string::npos) << line;

    // Only a unit-serial problem is set, so the line holds just that, with its reason in
    // parentheses.
    HardwareIdentity malformed;
    malformed.unitSerialProblem = "page code 131 instead of 128";
    EXPECT_EQ(IdentityLineText(malformed),
              "Identity: unit serial not valid (page code 131 instead of 128)");

    // An identity with nothing known gives an empty string, not a bare label.
    EXPECT_EQ(IdentityLineText(HardwareIdentity{}), "");
}

TEST(HardwareIdentityJson, OnlyWhatIsKnownIsAdded) {
    nlohmann::json stick = nlohmann::json::object();
    AddHardwareJson(stick, Stick());
    EXPECT_EQ(stick["unit_serial"], "4C530001230101117171");
    // The ids are written as hex text, while the card fields below stay numbers.
    EXPECT_EQ(stick["usb"]["vendor_id"], "0781");
    EXPECT_EQ(stick["usb"]["product_id"], "5567");
    EXPECT_FALSE(stick.contains("card"));
    EXPECT_FALSE(stick.contains("unit_serial_problem"));

    HardwareIdentity card;
    card.device.card = BlankCard();
    nlohmann::json cardJson = nlohmann::json::object();
    AddHardwareJson(cardJson, card);
    EXPECT_EQ(cardJson["card"]["manufacturer_id"], 0);
    EXPECT_EQ(cardJson["card"]["oem"], "SD");
    EXPECT_EQ(cardJson["card"]["serial"], 0);
    EXPECT_EQ(cardJson["card"]["notes"].size(), 2U);
    EXPECT_FALSE(cardJson.contains("unit_serial"));
    EXPECT_FALSE(cardJson.contains("usb"));

    // With nothing known, no key is added at all.
    nlohmann::json none = nlohmann::json::object();
    AddHardwareJson(none, HardwareIdentity{});
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace corvane::cli
