#pragma once
// What a lab files after a test (--report-dir, --csv): each drive's JSON and HTML reports with
// its pictures, and a row per drive in a table that runs share.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/cli/cli_report.h"

namespace corvane::cli {

struct ReportFileOptions {
    std::string reportDir; // empty: no report files
    std::string csvFile;   // empty: no row
};

// Whether the reports can be filed, checked before any drive is written: the folder made when
// missing and the table able to take rows. False with why set otherwise.
bool CheckReportTargets(const ReportFileOptions& options, std::string& why);

// A name part made of letters, digits, '.', '_' and '-' alone, at most 64 long, from text
// (which a drive may have sent): never a path, never hidden, never empty.
std::string SafeNamePart(std::string_view text);

// "corvane-<serial, or the drive's name>-20261213T173000Z".
std::string ReportFileStem(const DriveReport& report, std::chrono::system_clock::time_point at);

struct FiledReports {
    std::vector<std::string> written; // the paths of the files written
    std::vector<std::string> errors;  // what could not be written, and why
};

// Files every drive's reports and rows; never replaces a file, never writes through a link.
FiledReports FileReports(const ReportFileOptions& options, const std::vector<DriveReport>& reports,
                         std::chrono::system_clock::time_point at);

} // namespace corvane::cli
