#pragma once
// The few figures a filed result is looked up by, whatever mode ran: who the drive is, what it
// really holds, where it first failed and how fast it went.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "hosts/cli/cli_report.h"

namespace corvane::cli {

struct ReportFigures {
    std::optional<std::uint64_t> realSize;     // bytes the drive really keeps, where found
    std::optional<std::uint64_t> firstFailure; // position of the first failure, bytes
    std::optional<double> writeRate;           // bytes a second, where measured
    std::optional<double> readRate;
};

ReportFigures FiguresOf(const DriveReport& report);

// The serial number a batch's sticks are told apart by: the USB device's, else the card's, else
// the drive's unit serial number. Empty when none is known.
std::string SerialOf(const DriveIdentity& identity);
// "0781:5567", or empty where the system does not give both ids.
std::string UsbIdsOf(const DriveIdentity& identity);

// "2026-12-13T17:30:00Z" (UTC).
std::string UtcText(std::chrono::system_clock::time_point t);
// The calendar fields of a time in seconds, in UTC, as every report writes its times.
std::tm UtcParts(std::time_t seconds);

} // namespace corvane::cli
