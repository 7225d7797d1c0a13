/*
 * Writes the rows of the --csv table. Row passes each cell through CsvField, marking the fields
 * that come from the drive so that a formula-like value is defused, and ends the row with CRLF.
 * CsvRow takes its figures from FiguresOf and leaves a cell empty when a figure is absent.
 */
#include "hosts/cli/cli_csv.h"

#include <cstdio>
#include <vector>

#include "hosts/cli/cli_report_figures.h"

namespace corvane::cli {
namespace {

struct Cell {
    std::string text;
    bool fromDrive = false;
};

std::string Row(const std::vector<Cell>& cells) {
    std::string row;
    for (std::size_t i = 0; i < cells.size(); ++i)
        row += (i == 0 ? "" : ",") + CsvField(cells[i].text, cells[i].fromDrive);
    return row + "\r\n";
}

// An absent figure gives an empty cell rather than a zero.
std::string Number(const std::optional<std::uint64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

// Megabytes (10^6 bytes) a second, to a tenth.
std::string Rate(const std::optional<double>& bytesPerSecond) {
    if (!bytesPerSecond)
        return {};
    char text[32];
    // Example: 12,345,678 bytes a second gives "12.3".
    std::snprintf(text, sizeof text, "%.1f", *bytesPerSecond / 1e6);
    return text;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

} // namespace

std::string CsvField(std::string_view text, bool fromDrive) {
    std::string field;
    // The single quote is added before the quoting check, so it ends up inside any surrounding
    // quotes.
    if (fromDrive && !text.empty() &&
        (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t' ||
         text[0] == '\r'))
        field = "'";
    field += text;
    // Example: a"b,c becomes "a""b,c".
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

std::string CsvHeader() {
    // These columns must keep the same order as the cells of CsvRow.
    return Row({{"time"},
                {"serial"},
                {"vendor"},
                {"product"},
                {"usb_id"},
                {"unit_serial"},
                {"drive"},
                {"mode"},
                {"verdict"},
                {"reported_size_bytes"},
                {"real_size_bytes"},
                {"first_failure_bytes"},
                {"write_mb_s"},
                {"read_mb_s"},
                {"duration_s"}});
}

std::string CsvRow(const DriveReport& r, std::chrono::system_clock::time_point at) {
    const DriveIdentity& d = r.identity;
    const ReportFigures f = FiguresOf(r);
    // A drive on which no run started has no start time, so the caller's at is written instead.
    return Row({{UtcText(r.ran() ? r.started : at)},
                {SerialOf(d), true},
                {d.vendor, true},
                {d.product, true},
                {UsbIdsOf(d)},
                {d.hardware.unitSerial, true},
                {d.name, true},
                {ModeName(r)},
                {VerdictName(r.verdict())},
                {std::to_string(d.reportedSize)},
                {Number(f.realSize)},
                {Number(f.firstFailure)},
                {Rate(f.writeRate)},
                {Rate(f.readRate)},
                {Seconds(r.seconds)}});
}

} // namespace corvane::cli
