/*
 * Files each drive's JSON, HTML and PNG reports in a folder and appends one row per drive to a
 * shared CSV table, never replacing an existing file. FileReports serves the two targets
 * independently. For each drive, DriveFiler first claims a free base name by writing the JSON
 * report, then writes the map, the speed plot and the HTML page under that base. Every outcome
 * lands in one FiledReports, as the paths written and the error texts, so one drive's failure does
 * not stop the others. CheckReportTargets checks both targets up front.
 */
#include "hosts/cli/cli_report_files.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "hosts/cli/cli_csv.h"
#include "hosts/cli/cli_html_report.h"
#include "hosts/cli/cli_map_record.h"
#include "hosts/cli/cli_report_figures.h"
#include "hosts/cli/cli_report_json.h"
#include "hosts/cli/cli_speed_plot.h"
#include "os/report_file.h"
#ifdef CORVANE_HAS_PNG_FILE
#include "canvas/png_file.h"
#endif

namespace corvane::cli {
namespace {

// Tries the stem, then stem-2, stem-3 ...: a run of the same drive in the same second, or a
// file someone put there, is never replaced.
constexpr int kMaxNameTries = 100;

// Uses the same fields as UtcText without separators, so the stamp fits in a file name and names
// sort by time.
std::string CompactUtc(std::chrono::system_clock::time_point t) {
    const std::tm parts = UtcParts(std::chrono::system_clock::to_time_t(t));
    char text[96];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// Returns empty in a build without a PNG library. Callers treat an empty result as no picture.
std::string Png(const SoftwareCanvas& canvas) {
#ifdef CORVANE_HAS_PNG_FILE
    return EncodePng(canvas);
#else
    (void)canvas;
    return {};
#endif
}

#ifdef CORVANE_HAS_PNG_FILE
// Empty when PNG writing is built in, so the first-character test in MapPicture falls back to its
// own message.
constexpr const char* kNoPngWriter = "";
#else
constexpr const char* kNoPngWriter =
    "This build of corvane-cli cannot write PNG pictures (no PNG library on this system): the "
    "picture is left out.";
#endif

// Only the size test draws a map. Other modes, and runs that never started, get a reason in
// missing instead of a picture.
HtmlPicture MapPicture(const DriveReport& r) {
    HtmlPicture picture;
    if (r.probe || r.deep || r.speed) {
        picture.missing = std::string("The ") + ModeName(r) + " mode draws no map.";
        return picture;
    }
    if (!r.ran()) {
        picture.missing = "No test ran: nothing was drawn on the map.";
        return picture;
    }
    picture.png = Png(PaintMap(r.map.Operations()));
    if (picture.png.empty())
        picture.missing = *kNoPngWriter ? kNoPngWriter : "The map could not be drawn.";
    return picture;
}

// Each series with the same colour as the first is called yellow, and any other is called green.
// The names are joined with ", ".
std::string PlotNames(const std::vector<RateSeries>& series) {
    std::string text;
    for (const RateSeries& s : series)
        text += (text.empty() ? "" : ", ") + s.name +
                (s.colour == series.front().colour ? " (yellow)" : " (green)");
    return text;
}

class DriveFiler {
public:
    DriveFiler(const std::string& folder, FiledReports& filed) : folder_(folder), filed_(filed) {}

    void File(const DriveReport& r, std::chrono::system_clock::time_point at) {
        // A run that started is named by its start time, else by the filing time at.
        const std::string stem = ReportFileStem(r, r.ran() ? r.started : at);
        const std::string json = TestReportJson({r}, r.exitCode()) + "\n";
        // The JSON file claims the name: the others follow it under the same stem.
        std::string base;
        // Tries stem, stem-2, up to stem-100. Exists moves on to the next name. Failed ends this
        // drive at once, since no base was claimed and nothing else may be written.
        for (int n = 1; n <= kMaxNameTries && base.empty(); ++n) {
            const std::string candidate = stem + (n == 1 ? "" : "-" + std::to_string(n));
            std::string why;
            switch (os::WriteNewFile(Path(candidate + ".json"), json, why)) {
            case os::NewFileResult::Written:
                base = candidate;
                filed_.written.push_back(Path(candidate + ".json"));
                break;
            case os::NewFileResult::Exists:
                break;
            case os::NewFileResult::Failed:
                filed_.errors.push_back("cannot write the report: " + why);
                return;
            }
        }
        // Every name up to the hundredth was taken.
        if (base.empty()) {
            filed_.errors.push_back("cannot write the report: " + Path(stem + ".json") +
                                    " and the next names are taken");
            return;
        }

        HtmlReportInput input;
        input.report = &r;
        input.at = at;
        // The map and plot PNG bytes written beside the page are also handed to HtmlReportText, so
        // the page and the files hold the same pictures.
        input.map = MapPicture(r);
        if (!input.map.png.empty())
            Write(base + ".png", input.map.png);
        const std::vector<RateSeries> series = RateSeriesOf(r);
        if (!series.empty()) {
            input.plot.png = Png(PlotRates(series));
            // An empty plot gets kNoPngWriter as its reason, which is empty in builds that have a
            // PNG library.
            if (input.plot.png.empty())
                input.plot.missing = kNoPngWriter;
            else
                Write(base + "-speed.png", input.plot.png);
            input.plotTop = PlotTop(series);
            input.plotNames = PlotNames(series);
        }
        Write(base + ".html", HtmlReportText(input));
    }

private:
    std::string Path(const std::string& name) const {
        return (std::filesystem::path(folder_) / name).string();
    }

    // Unlike the JSON, the other files do not look for a free name. An existing file is left alone
    // and reported, so a drive's set can be incomplete but never overwrites another run's files.
    void Write(const std::string& name, const std::string& bytes) {
        std::string why;
        switch (os::WriteNewFile(Path(name), bytes, why)) {
        case os::NewFileResult::Written:
            filed_.written.push_back(Path(name));
            return;
        case os::NewFileResult::Exists:
            filed_.errors.push_back("not written: " + Path(name) + " already exists");
            return;
        case os::NewFileResult::Failed:
            filed_.errors.push_back("cannot write the report: " + why);
            return;
        }
    }

    // Refers to the caller's string, which must outlive the filer. FileReports keeps options alive
    // for the whole loop.
    const std::string& folder_;
    FiledReports& filed_;
};

} // namespace

bool CheckReportTargets(const ReportFileOptions& options, std::string& why) {
    // The folder is checked first and the table only if the folder passes. why gets the option's
    // name in front, as in "--csv: ...".
    if (!options.reportDir.empty() && !os::PrepareReportFolder(options.reportDir, why)) {
        why = "--report-dir: " + why;
        return false;
    }
    if (!options.csvFile.empty() && !os::CheckRowFile(options.csvFile, why)) {
        why = "--csv: " + why;
        return false;
    }
    return true;
}

// Each byte outside the plain set, including each byte of a multi-byte character, becomes '_'. The
// 64 cap counts output characters. "My Stick/1" gives "My_Stick_1", ".." gives "_.", and empty
// text gives "drive".
std::string SafeNamePart(std::string_view text) {
    constexpr std::size_t kLongest = 64;
    std::string part;
    for (char c : text) {
        if (part.size() == kLongest)
            break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        part += plain ? c : '_';
    }
    // "." and ".." and hidden names cannot come out: a part never starts with a dot.
    if (!part.empty() && part[0] == '.')
        part[0] = '_';
    return part.empty() ? "drive" : part;
}

std::string ReportFileStem(const DriveReport& report, std::chrono::system_clock::time_point at) {
    // The serial comes first so that identical sticks of one batch get different names. Only
    // without one is the drive's name used.
    const std::string serial = SerialOf(report.identity);
    return "corvane-" + SafeNamePart(serial.empty() ? report.identity.name : serial) + "-" +
           CompactUtc(at);
}

FiledReports FileReports(const ReportFileOptions& options, const std::vector<DriveReport>& reports,
                         std::chrono::system_clock::time_point at) {
    FiledReports filed;
    // The report folder and the CSV table are filed independently, so a failure in one does not
    // stop the other.
    if (!options.reportDir.empty()) {
        DriveFiler filer(options.reportDir, filed);
        for (const DriveReport& r : reports)
            filer.File(r, at);
    }
    if (!options.csvFile.empty()) {
        // A row each, under the table's lock each: runs filing at the same time never split one.
        bool added = false;
        // Each drive appends its own row together with the header. The table's path is listed as
        // written once, if any row went in.
        for (const DriveReport& r : reports) {
            std::string why;
            if (os::AppendRows(options.csvFile, CsvHeader(), CsvRow(r, at), why))
                added = true;
            else
                filed.errors.push_back("--csv: cannot add the row of " + r.identity.name + ": " +
                                       why);
        }
        if (added)
            filed.written.push_back(options.csvFile);
    }
    return filed;
}

} // namespace corvane::cli
