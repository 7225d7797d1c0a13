#pragma once
// The physical device behind a drive as the terminal reads and shows it: the unit serial
// number the drive itself reports, and the USB device or card the system names.
#include <string>

#include <nlohmann/json.hpp>

#include "hosts/cli/cli_report.h"
#include "os/drives.h"
#include "os/system.h"

namespace corvane::cli {

// Asks the drive for its unit serial number (one INQUIRY) and the system for its USB device or
// card. Nothing is written; what the drive or the system does not give stays empty.
HardwareIdentity ReadHardwareIdentity(os::IDriveSystem& drives, os::ISystem& system,
                                      const std::string& drive);

// "USB 0781:5567 SanDisk Cruzer Blade, serial 4C53..., unit serial 4C53..."; with a card, its
// registers and any note on them. Empty when nothing is known.
std::string IdentityText(const HardwareIdentity& hardware);
// The same as the reports' line: "Identity: USB 0781:5567 ..."; empty when nothing is known.
std::string IdentityLineText(const HardwareIdentity& hardware);

// Adds the fields known to a report's "identity" object: unit_serial (or unit_serial_problem),
// usb and card. Fields not known are left out, so a report without them stays valid.
void AddHardwareJson(nlohmann::json& identity, const HardwareIdentity& hardware);

} // namespace corvane::cli
