/*
 * Renders a drive report as one self-contained HTML page. HtmlReportText reads the report's
 * identity and figures, and escapes every text from the drive or the run through HtmlEscape. It
 * embeds the map and speed pictures as base64 data URLs, so the page needs no other file. Row
 * drops any empty value, which keeps unknown fields out of the tables; values passed to Row must
 * already be escaped.
 */
#include "hosts/cli/cli_html_report.h"

#include <cstdio>

#include "drives/panel_text.h"
#include "hosts/cli/cli_hardware_identity.h"
#include "hosts/cli/cli_report_figures.h"
#include "hosts/cli/cli_texts.h"

namespace corvane::cli {
namespace {

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each three bytes become four digits, rounding up for a short tail: 4 bytes reserve 8
    // characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // The test i + 2 < size keeps the loop to whole groups of three, leaving one or two bytes for
    // the tail below.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    // A one-byte tail gives two digits and "=="; a two-byte tail gives three digits and "=". For
    // example, "ab" becomes "YWI=".
    if (const std::size_t left = bytes.size() - i; left > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += left == 2 ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string SizeText(std::uint64_t bytes) {
    // Shows the rounded size next to the exact byte count. Only the FormatSize part needs
    // escaping, because the number is digits alone.
    return HtmlEscape(FormatSize(bytes)) + " (" + std::to_string(bytes) + " bytes)";
}

std::string MbPerSecond(double bytesPerSecond) {
    char text[32];
    // Divides by 1e6, not 2^20: 12,500,000 bytes a second prints as "12.5 MB/s".
    std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / 1e6);
    return text;
}

void Row(std::string& html, const char* caption, const std::string& escapedValue) {
    if (escapedValue.empty())
        return;
    html += "<tr><th>" + std::string(caption) + "</th><td>" + escapedValue + "</td></tr>\n";
}

std::string Picture(const HtmlPicture& picture, const char* alt) {
    // Without PNG bytes, the reason is shown in italics where the picture would be.
    if (picture.png.empty())
        return "<p class=\"missing\">" + HtmlEscape(picture.missing) + "</p>\n";
    return "<img alt=\"" + std::string(alt) + "\" src=\"data:image/png;base64," +
           Base64(picture.png) + "\">\n";
}

} // namespace

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Bytes below 0x20 other than newline and tab, and DEL, become U+FFFD. Bytes from 0x80
            // up pass through unchanged, so UTF-8 text keeps its letters.
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
                out += "&#xFFFD;";
            else
                out += c;
        }
    }
    return out;
}

std::string VerdictWords(Verdict verdict) {
    switch (verdict) {
    case Verdict::Genuine:
        return "Genuine: the drive kept everything the test wrote.";
    case Verdict::Fake:
        return "Fake: the drive did not keep what was written to it; it holds less than it "
               "reports.";
    case Verdict::Faulty:
        return "Faulty: the drive refused reads or writes.";
    case Verdict::Stopped:
        return "Stopped: the test was stopped before it reached a verdict.";
    // NotTested breaks out to share the final return, which also covers any value outside the
    // listed cases.
    case Verdict::NotTested:
        break;
    }
    return "Not tested: no test ran on the drive.";
}

std::string HtmlReportText(const HtmlReportInput& in) {
    const DriveReport& r = *in.report;
    const DriveIdentity& d = r.identity;
    const ReportFigures f = FiguresOf(r);
    const std::string title = "Corvane report: " + d.name + " " + ModelText(d);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        // Nothing the page holds runs or loads from elsewhere, whatever a drive's texts say.
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "img-src data:; style-src 'unsafe-inline'\">\n<title>" +
        HtmlEscape(title) +
        "</title>\n<style>\nbody{font-family:sans-serif;margin:2em;max-width:60em}\n"
        "th{text-align:left;padding-right:1em;vertical-align:top}\n"
        ".verdict{font-size:1.3em;font-weight:bold}\n.missing{font-style:italic}\n"
        "img{border:1px solid #888}\n</style>\n</head>\n<body>\n<h1>" +
        HtmlEscape(title) + "</h1>\n";

    html += "<p class=\"verdict\">" + HtmlEscape(VerdictWords(r.verdict())) + "</p>\n";
    html += "<p>" + HtmlEscape(ClosingLineText(r)) + "</p>\n";

    html += "<h2>Drive</h2>\n<table>\n";
    Row(html, "Drive", HtmlEscape(d.name));
    Row(html, "Vendor", HtmlEscape(d.vendor));
    Row(html, "Product", HtmlEscape(d.product));
    Row(html, "Revision", HtmlEscape(d.revision));
    Row(html, "Bus", HtmlEscape(d.bus));
    Row(html, "Type", HtmlEscape(d.type));
    Row(html, "Serial", HtmlEscape(SerialOf(d)));
    Row(html, "USB ids", HtmlEscape(UsbIdsOf(d)));
    Row(html, "Unit serial", HtmlEscape(d.hardware.unitSerial));
    Row(html, "Identity", HtmlEscape(IdentityText(d.hardware)));
    html += "</table>\n";

    html += "<h2>Result</h2>\n<table>\n";
    Row(html, "Mode", ModeName(r));
    Row(html, "Verdict", VerdictName(r.verdict()));
    Row(html, "Reported size", SizeText(d.reportedSize));
    // A missing real size or first failure is shown as words rather than dropped, since Row hides
    // only empty values.
    Row(html, "Real size", f.realSize ? SizeText(*f.realSize) : "not found");
    Row(html, "First failure", f.firstFailure ? SizeText(*f.firstFailure) : "none");
    if (f.writeRate)
        Row(html, "Write speed", MbPerSecond(*f.writeRate));
    if (f.readRate)
        Row(html, "Read speed", MbPerSecond(*f.readRate));
    // Start time and duration appear only for a report whose test ran.
    if (r.ran()) {
        Row(html, "Started", UtcText(r.started));
        Row(html, "Duration", HtmlEscape(DurationText(r.seconds)));
    }
    html += "</table>\n";

    html += "<h2>Map</h2>\n" + Picture(in.map, "the test map");
    // The speed heading appears when there is either a plot or a reason for none. The legend
    // sentence needs the picture itself.
    if (!in.plot.png.empty() || !in.plot.missing.empty()) {
        html += "<h2>Speed</h2>\n" + Picture(in.plot, "the speed plot");
        if (!in.plot.png.empty())
            html += "<p>" + HtmlEscape(in.plotNames) + "; the top of the plot is " +
                    MbPerSecond(in.plotTop) + ", its bottom 0.</p>\n";
    }

    html += "<h2>Messages</h2>\n";
    if (r.messages.empty())
        html += "<p>None.</p>\n";
    else {
        html += "<ol>\n";
        for (const ShownMessage& m : r.messages) {
            html += "<li><pre>";
            if (!m.caption.empty())
                html += HtmlEscape(m.caption) + ": ";
            html += HtmlEscape(m.text);
            // A message that was a question shows its recorded answer after the text.
            if (m.answer)
                html += *m.answer ? " [Yes]" : " [No]";
            html += "</pre></li>\n";
        }
        html += "</ol>\n";
    }
    if (!r.cannotSee.empty())
        html += "<h2>What this mode cannot see</h2>\n<p>" + HtmlEscape(r.cannotSee) + "</p>\n";

    // The footer's time is in.at, when the report was written, not when the test started.
    html += "<hr>\n<p>corvane-cli " + HtmlEscape(CORVANE_VERSION_TEXT) + ", report written " +
            UtcText(in.at) + "</p>\n</body>\n</html>\n";
    return html;
}

} // namespace corvane::cli
