#pragma once
// The table a lab keeps of its drives (--csv): one row per drive and run, in the quoting of
// RFC 4180, safe to open in a spreadsheet.
#include <chrono>
#include <string>
#include <string_view>

#include "hosts/cli/cli_report.h"

namespace corvane::cli {

// One field: quoted (with its quotes doubled) when it holds a comma, a quote or a line break.
// A field from the drive that a spreadsheet would take for a formula (it starts with = + - @,
// or with a tab or carriage return that hides one) gets a single quote in front.
std::string CsvField(std::string_view text, bool fromDrive);

// The header row, CRLF-ended.
std::string CsvHeader();
// The row of one drive's run, CRLF-ended: its time is the run's start, or at for a drive on
// which no run started.
std::string CsvRow(const DriveReport& report, std::chrono::system_clock::time_point at);

} // namespace corvane::cli
