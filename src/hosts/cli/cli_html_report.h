#pragma once
// The one-page report a lab files for a drive (--report-dir): who the drive is, the verdict in
// words, its sizes, the run's map and pace as pictures, every message the run showed, and the
// program's version and the time.
#include <chrono>
#include <string>
#include <string_view>

#include "hosts/cli/cli_report.h"

namespace corvane::cli {

// Text as HTML shows it literally, in element content and in quoted attributes: & < > " ' as
// entities, and control characters (which a drive may send) as the replacement character.
std::string HtmlEscape(std::string_view text);

// A picture in the report: its PNG file's bytes, embedded in the page; without them, why there
// is none, said in its place.
struct HtmlPicture {
    std::string png;
    std::string missing;
};

struct HtmlReportInput {
    const DriveReport* report = nullptr;
    HtmlPicture map;
    HtmlPicture plot;
    double plotTop = 0;    // bytes a second at the top of the plot
    std::string plotNames; // which line is which, such as "write (yellow), read (green)"
    std::chrono::system_clock::time_point at{};
};

std::string HtmlReportText(const HtmlReportInput& input);

// "Genuine: ...": the verdict in a sentence.
std::string VerdictWords(Verdict verdict);

} // namespace corvane::cli
