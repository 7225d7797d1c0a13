/*
 * Reads and formats the hardware identity of a drive. ReadHardwareIdentity gathers the unit serial
 * and the system's USB or card record. IdentityText and IdentityLineText turn these into one
 * comma-joined line, and AddHardwareJson writes the same facts into a report's JSON object. Hex
 * and OemText serve both the text and the JSON, so ids read alike in each.
 */
#include "hosts/cli/cli_hardware_identity.h"

#include <cstdio>
#include <vector>

#include "drives/card_notes.h"
#include "drives/unit_serial.h"

namespace corvane::cli {
namespace {

using nlohmann::json;

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    // %0*x takes its width from digits and pads with zeros: Hex(0x1a, 4) gives "001a". The 16-byte
    // buffer holds any 32-bit value.
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// The OEM id of an SD card is two ASCII letters; shown as letters when it is.
std::string OemText(std::uint32_t oem) {
    const char high = static_cast<char>((oem >> 8) & 0xFF);
    const char low = static_cast<char>(oem & 0xFF);
    // Only printable non-space ASCII counts: 0x4142 shows as "AB", while 0x4101, or any value
    // above 0xFFFF, falls back to hex such as "0x4101".
    auto letter = [](char c) { return c > ' ' && c < 0x7F; };
    if (oem <= 0xFFFF && letter(high) && letter(low))
        return std::string{high, low};
    return "0x" + Hex(oem, 4);
}

std::string UsbText(const os::UsbDeviceIdentity& usb) {
    std::string text = "USB";
    // The ids appear only as a pair; if either one is missing, both are left out of the text.
    if (usb.vendorId && usb.productId)
        text += " " + Hex(*usb.vendorId, 4) + ":" + Hex(*usb.productId, 4);
    if (!usb.manufacturer.empty())
        text += " " + usb.manufacturer;
    if (!usb.product.empty())
        text += " " + usb.product;
    if (!usb.serial.empty())
        text += ", serial " + usb.serial;
    return text;
}

std::string CardText(const os::CardIdentity& card) {
    std::string text = "card";
    if (card.manufacturerId)
        text += " manufacturer 0x" + Hex(*card.manufacturerId, 2);
    if (card.oemId)
        text += " OEM " + OemText(*card.oemId);
    if (!card.name.empty())
        text += " " + card.name;
    if (!card.revision.empty())
        text += " rev " + card.revision;
    if (card.serial)
        text += ", serial 0x" + Hex(*card.serial, 8);
    if (!card.date.empty())
        text += ", made " + card.date;
    for (const std::string& note : CardNotes(card))
        text += " (" + note + ")";
    return text;
}

} // namespace

HardwareIdentity ReadHardwareIdentity(os::IDriveSystem& drives, os::ISystem& system,
                                      const std::string& drive) {
    HardwareIdentity hardware;
    const UnitSerial serial = ReadUnitSerial(drives, system, drive);
    // A Malformed answer keeps only its reason. Any status other than Answered or Malformed leaves
    // both fields empty.
    if (serial.status == UnitSerial::Status::Answered)
        hardware.unitSerial = serial.text;
    else if (serial.status == UnitSerial::Status::Malformed)
        hardware.unitSerialProblem = serial.why;
    hardware.device = drives.Identity(drive);
    return hardware;
}

std::string IdentityText(const HardwareIdentity& hardware) {
    std::vector<std::string> parts;
    if (hardware.device.usb)
        parts.push_back(UsbText(*hardware.device.usb));
    if (hardware.device.card)
        parts.push_back(CardText(*hardware.device.card));
    if (!hardware.unitSerial.empty())
        parts.push_back("unit serial " + hardware.unitSerial);
    else if (!hardware.unitSerialProblem.empty())
        parts.push_back("unit serial not valid (" + hardware.unitSerialProblem + ")");
    std::string text;
    // Parts are joined by ", " with nothing before the first, so an identity with nothing known
    // yields an empty string.
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : ", ") + parts[i];
    return text;
}

std::string IdentityLineText(const HardwareIdentity& hardware) {
    const std::string text = IdentityText(hardware);
    return text.empty() ? text : "Identity: " + text;
}

void AddHardwareJson(json& identity, const HardwareIdentity& hardware) {
    if (!hardware.unitSerial.empty())
        identity["unit_serial"] = hardware.unitSerial;
    if (!hardware.unitSerialProblem.empty())
        identity["unit_serial_problem"] = hardware.unitSerialProblem;
    // The USB strings are written even when empty, while its ids appear only when known and as hex
    // text. Card ids and the card serial are written as plain numbers.
    if (const auto& usb = hardware.device.usb) {
        json u = json::object();
        if (usb->vendorId)
            u["vendor_id"] = Hex(*usb->vendorId, 4);
        if (usb->productId)
            u["product_id"] = Hex(*usb->productId, 4);
        u["manufacturer"] = usb->manufacturer;
        u["product"] = usb->product;
        u["serial"] = usb->serial;
        identity["usb"] = u;
    }
    if (const auto& card = hardware.device.card) {
        json c = json::object();
        if (card->manufacturerId)
            c["manufacturer_id"] = *card->manufacturerId;
        if (card->oemId) {
            c["oem_id"] = *card->oemId;
            c["oem"] = OemText(*card->oemId);
        }
        c["name"] = card->name;
        c["revision"] = card->revision;
        if (card->serial)
            c["serial"] = *card->serial;
        c["date"] = card->date;
        c["cid"] = card->cid;
        c["csd"] = card->csd;
        c["notes"] = CardNotes(*card);
        identity["card"] = c;
    }
}

} // namespace corvane::cli
