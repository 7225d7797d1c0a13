// What a lab files after a test: the CSV table's quoting, the HTML report's escaping of what a
// drive sends, safe file names, and the filed map, which must be the window's map of the run.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "hosts/cli/cli_csv.h"
#include "hosts/cli/cli_drive.h"
#include "hosts/cli/cli_html_report.h"
#include "hosts/cli/cli_map_record.h"
#include "hosts/cli/cli_report_files.h"
#include "hosts/cli/cli_speed_plot.h"
#include "hosts/cli/cli_test_run.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_system.h"
#include "support/headless_dialog_host.h"
#include "support/test_run_fixture.h"
#include "ui/dialog_messages.h"
#include "ui/dialog_templates.h"
#include "ui/meltrick.h"

namespace corvane {
namespace {

using os::sim::SimDriveConfig;
using testing::kGiB;

// Quoting doubles inner quotes and wraps any field holding a comma, quote, LF or CR. Drive text
// that starts with =, +, -, @, tab or CR gets a leading apostrophe first, so a spreadsheet shows
// it as text rather than running it as a formula. That order shows in the "\r=1" case: the
// apostrophe goes in front, and the CR inside then makes the whole field quoted.
TEST(CliCsv, FieldsQuotedAsRfc4180AndFormulasFromTheDriveDefused) {
    const struct {
        const char* text;
        bool fromDrive;
        const char* field;
    } cases[] = {
        {"Kingston", true, "Kingston"},
        {"", true, ""},
        {"a,b", false, "\"a,b\""},
        {"say \"hi\"", false, "\"say \"\"hi\"\"\""},
        {"two\nlines", false, "\"two\nlines\""},
        {"cr\rhere", false, "\"cr\rhere\""},
        {"=HYPERLINK(\"http://x\")", true, "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", true, "'+1"},
        {"-2", true, "'-2"},
        {"@SUM(A1)", true, "'@SUM(A1)"},
        {"\t=1", true, "'\t=1"},
        {"\r=1", true, "\"'\r=1\""},
        // Our own fields are numbers and words: a minus there is a sign, kept as it is.
        {"-2", false, "-2"},
        {"a=b", true, "a=b"},
    };
    // The input text is streamed on failure, so the failing case can be told apart among the
    // fourteen.
    for (const auto& c : cases)
        EXPECT_EQ(cli::CsvField(c.text, c.fromDrive), c.field) << c.text;
}

TEST(CliCsv, OneRowPerDriveWithTheHeadersColumns) {
    cli::DriveReport r;
    r.identity.name = "F:";
    // The formula-like vendor must come out with an apostrophe but without quotes, since it holds
    // no comma, quote or line break.
    r.identity.vendor = "=cmd|' /C calc'!A0";
    // The comma here forces this field into double quotes in the row.
    r.identity.product = "Cruzer, Blade";
    r.identity.reportedSize = 16'000'000'000;
    r.identity.hardware.unitSerial = "4C53";
    // The vendor and product ids come out as four hex digits each ("0781:5567"), and the last
    // field fills the serial column.
    r.identity.hardware.device.usb = os::UsbDeviceIdentity{0x0781, 0x5567, "", "", "AA01"};
    r.outcome = SizeTestOutcome::FailureReported;
    r.failure = cli::FailurePoint{TestPass::Verify, TestFailure::Mismatch, 0, 0};
    // 8 GiB is 8589934592 bytes in real_size_bytes; first_failure_bytes is 0 from the failure
    // point's zero offsets.
    r.probableRealSize = 8 * kGiB;
    // The duration is written to one decimal, so 12.34 shows as 12.3.
    r.seconds = 12.34;
    const std::string header = cli::CsvHeader();
    const std::string row = cli::CsvRow(r, {});
    // Both lines must end in CRLF, and the row's only LF must be its last byte, so no field spills
    // onto a second line.
    ASSERT_EQ(header.substr(header.size() - 2), "\r\n");
    ASSERT_EQ(row.substr(row.size() - 2), "\r\n");
    EXPECT_EQ(row.find('\n'), row.size() - 1);
    EXPECT_EQ(header,
              "time,serial,vendor,product,usb_id,unit_serial,drive,mode,verdict,"
              "reported_size_bytes,real_size_bytes,first_failure_bytes,write_mb_s,read_mb_s,"
              "duration_s\r\n");
    // The comparison starts after the first comma and so skips the time column. The rate columns
    // stay empty because no rates were set.
    EXPECT_EQ(row.substr(row.find(',') + 1),
              "AA01,'=cmd|' /C calc'!A0,\"Cruzer, Blade\",0781:5567,4C53,F:,quick,fake,"
              "16000000000,8589934592,0,,,12.3\r\n");
}

// The five markup characters become entities, and control bytes other than tab and newline become
// U+FFFD. Text that is already escaped is escaped again ("&amp;" gives "&amp;amp;"), so the
// function never guesses what it was given.
TEST(CliHtml, EscapesEveryCharacterThatIsMarkup) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a & b", "a &amp; b"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
        {"bell\a nul\x01 del\x7F", "bell&#xFFFD; nul&#xFFFD; del&#xFFFD;"},
        {"tab\tline\n", "tab\tline\n"},
        {"&amp;", "&amp;amp;"},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(cli::HtmlEscape(text), escaped) << text;
}

// Every field a drive can supply, plus the name, a message and the map's missing reason, is set to
// markup. None of it may appear raw in the page.
TEST(CliHtml, NothingFromTheDriveReachesThePageAsMarkup) {
    cli::DriveReport r;
    r.identity.name = "<i>E:</i>";
    r.identity.vendor = "<script>";
    r.identity.product = "\"><img src=x onerror=alert(1)>";
    r.identity.hardware.unitSerial = "</td><b>";
    r.identity.hardware.device.usb = os::UsbDeviceIdentity{1, 2, "<u1>", "<p1>", "<s1>"};
    r.messages.push_back({"<caption>", "<text>", std::nullopt});
    r.outcome = SizeTestOutcome::Genuine;
    cli::HtmlReportInput input;
    input.report = &r;
    input.map.missing = "<why>";
    const std::string html = cli::HtmlReportText(input);
    for (const char* raw : {"<script>", "<img src=x", "<i>E:", "</td><b>", "<u1>", "<p1>", "<s1>",
                            "<caption>", "<text>", "<why>"})
        EXPECT_EQ(html.find(raw), std::string::npos) << raw;
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
    // A message shows as its caption, a colon and its text, both escaped.
    EXPECT_NE(html.find("&lt;caption&gt;: &lt;text&gt;"), std::string::npos);
    EXPECT_NE(html.find(cli::VerdictWords(cli::Verdict::Genuine)), std::string::npos);
    // The identity row says what it is once, in its label.
    EXPECT_EQ(html.find("Identity: "), std::string::npos);
    // The numeric ids 1 and 2 are padded to four hex digits.
    EXPECT_NE(html.find("USB 0001:0002"), std::string::npos);
}

// Each byte outside the kept set becomes an underscore, and so does a leading dot. Dots after the
// first are kept: "../../etc/passwd" gives "_._.._etc_passwd", with only the first dot and every
// slash changed. An empty name becomes "drive", and each UTF-8 byte of é is replaced on its own,
// giving "__t__".
TEST(CliReportFiles, NamePartsAreNeverPathsOrHidden) {
    const std::pair<const char*, const char*> cases[] = {
        {"AA0123", "AA0123"},  {"../../etc/passwd", "_._.._etc_passwd"},
        {"..", "_."},          {".hidden", "_hidden"},
        {"", "drive"},         {"/dev/sdb", "_dev_sdb"},
        {"C:\\x y", "C__x_y"}, {"\xC3\xA9t\xC3\xA9", "__t__"},
        {"a\nb", "a_b"},
    };
    for (const auto& [text, part] : cases)
        EXPECT_EQ(cli::SafeNamePart(text), part) << text;
    // Long names are cut to 64 characters.
    EXPECT_EQ(cli::SafeNamePart(std::string(200, 'x')).size(), 64u);
}

// The main window on a bay of one drive, over a host without windows.
class Window {
public:
    explicit Window(const SimDriveConfig& drive) {
        platform_.drives = std::make_unique<os::sim::SimDriveBay>(std::vector{drive});
        platform_.system = std::make_unique<os::sim::SimSystem>();
        // Every query through the first callback gets back the default it was given, and every one
        // through the second gets true.
        dialog = std::make_unique<CMeltrick>(
            host, platform_, [](const std::string&, int def) { return std::uint32_t(def); },
            [](const std::string&, int) { return true; });
        // The host sends its messages on to the dialog. The lambda holds this, so the Window must
        // stay in place while the host can call it.
        host.windowProc = [this](std::uint32_t m, WParam w, LParam l) {
            return dialog->WindowProc(m, w, l);
        };
        dialog->WindowProc(kWmSize, 0, 0);
        dialog->OnInitDialog();
    }
    // The drive picked, then Start Test, confirmed; the format offer is declined.
    void RunQuickTest() {
        host.FireTimer(kDriveSelectTimer);
        host.answers.push_back(kIdYes);
        host.Click(kIdcStartTest);
        // This blocks until the test's worker has finished, so the map painted next is the whole
        // run's.
        dialog->RunControl().WaitForWorker();
    }
    // The map as the window paints it.
    const SoftwareCanvas& PaintMap() {
        // The reference points into the host's graph window and lives only as long as this Window.
        dialog->Graph().WindowProc(kWmPaint, 0, 0);
        return host.Window(kIdcGraph)->screen;
    }

    testing::HeadlessDialogHost host;
    std::unique_ptr<CMeltrick> dialog;

private:
    os::Platform platform_;
};

// The same drive is run through the command-line path on a bay of its own, so the result shares no
// state with the window's run. Console output goes to a temporary file that is thrown away.
cli::DriveReport CliRun(const SimDriveConfig& drive, TestMode mode) {
    os::Platform platform;
    platform.drives = std::make_unique<os::sim::SimDriveBay>(std::vector{drive});
    platform.system = std::make_unique<os::sim::SimSystem>();
    std::FILE* out = std::tmpfile();
    cli::CliConsole console(out, cli::StatusLine::Off, false);
    cli::TestRunOptions options;
    options.mode = mode;
    const std::atomic<bool> interrupted{false};
    std::vector<cli::DriveReport> reports = cli::RunDriveTests(
        platform, console, {cli::IdentifyDrive(*platform.drives, nullptr, drive.name)}, options,
        interrupted);
    std::fclose(out);
    return reports.at(0);
}

// Whether the two pictures agree pixel by pixel over the map, and the first place they differ.
::testing::AssertionResult SameMap(const SoftwareCanvas& filed, const SoftwareCanvas& window) {
    // Only the map picture's area is compared. The first differing pixel is reported with decimal
    // coordinates and hex colours.
    for (int y = 0; y < CHddGraphStatic::kPictureHeight; ++y)
        for (int x = 0; x < CHddGraphStatic::kPictureWidth; ++x)
            if (filed.Pixel(x, y) != window.Pixel(x, y))
                return ::testing::AssertionFailure()
                       << "(" << x << "," << y << "): filed " << std::hex << filed.Pixel(x, y)
                       << ", window " << window.Pixel(x, y);
    return ::testing::AssertionSuccess();
}

// Each drive runs once in the window and once from the command line. The map filed from the
// command-line run's recorded operations must paint exactly the window's picture. The three drives
// cover a genuine one, one whose writes past 8 GiB wrap, and one whose writes past 4 GiB are
// dropped.
TEST(CliReportMap, TheFiledMapIsTheWindowsMapOfTheSameRun) {
    SimDriveConfig genuine = testing::BayDrive("E:", 2 * kGiB);
    SimDriveConfig wrapping = testing::BayDrive("E:", 16'000'000'000);
    wrapping.real = 8 * kGiB;
    wrapping.beyond = os::sim::Beyond::Wrap;
    SimDriveConfig dropping = testing::BayDrive("E:", 64'000'000'000);
    dropping.real = 4 * kGiB;
    dropping.beyond = os::sim::Beyond::Drop;
    for (const SimDriveConfig* drive : {&genuine, &wrapping, &dropping}) {
        // A fresh window for each drive keeps one run's map out of the next.
        Window window(*drive);
        window.RunQuickTest();
        const cli::DriveReport report = CliRun(*drive, TestMode::Quick);
        ASSERT_TRUE(report.ran());
        // The filed map is rebuilt by replaying the recorded operations onto a new canvas.
        const SoftwareCanvas filed = cli::PaintMap(report.map.Operations());
        ASSERT_EQ(filed.Width(), CHddGraphStatic::kPictureWidth);
        ASSERT_EQ(filed.Height(), CHddGraphStatic::kPictureHeight);
        EXPECT_TRUE(SameMap(filed, window.PaintMap())) << cli::VerdictName(report.verdict());
        // Not an empty grid: the run's plots are on it.
        const auto& pixels = filed.Pixels();
        // At least one pixel must be in the written or verified plot colour.
        EXPECT_GT(std::count(pixels.begin(), pixels.end(), CHddGraphStatic::kVerifiedPlotColour) +
                      std::count(pixels.begin(), pixels.end(), CHddGraphStatic::kWrittenPlotColour),
                  0);
    }
}

// Five pairs of two plots and a refresh end up as one AddPlots of 10 followed by one Refresh.
// Adding 0 plots changes nothing, and Clear ends the run, so the later single plot gets an entry
// of its own.
TEST(CliReportMap, AdditionsAndRefreshesInARowAreKeptAsOne) {
    using Kind = cli::MapOperation::Kind;
    cli::MapRecord record;
    record.Add(Kind::WriteBrush);
    for (int i = 0; i < 5; ++i) {
        record.Add(Kind::AddPlots, 2);
        record.Add(Kind::Refresh);
    }
    record.Add(Kind::AddPlots, 0);
    record.Add(Kind::Clear);
    record.Add(Kind::AddPlots, 1);
    const std::vector<cli::MapOperation> expected = {{Kind::WriteBrush, 0},
                                                     {Kind::AddPlots, 10},
                                                     {Kind::Refresh, 0},
                                                     {Kind::Clear, 0},
                                                     {Kind::AddPlots, 1}};
    EXPECT_EQ(record.Operations(), expected);
}

TEST(CliSpeedPlot, EachRateIsDrawnAtItsHeight) {
    // Two places, the second at half the first's rate; a gap between them in the second series.
    const std::vector<cli::RateSeries> series = {
        {"write", Rgb(255, 255, 0), {40e6, 20e6}},
        {"read", Rgb(0, 255, 0), {10e6, std::nullopt, 40e6}},
    };
    // The top of the scale is the highest rate in any series, here 40e6.
    EXPECT_EQ(cli::PlotTop(series), 40e6);
    const SoftwareCanvas plot = cli::PlotRates(series);
    const int bottom = cli::kPlotHeight - 1;
    // A rate r sits at row bottom - 2 - inner * r / top. The points of an n-point series are
    // centred in n equal slices of the width, at 1/4 and 3/4 for two points and at 1/6 and 5/6 for
    // the read series' ends.
    const int inner = bottom - 4;
    // The write series' first point at the top, its second at half height.
    const int x1 = 1 + (cli::kPlotWidth - 3) / 4;
    const int x2 = 1 + 3 * (cli::kPlotWidth - 3) / 4;
    EXPECT_EQ(plot.Pixel(x1, bottom - 2 - inner), Rgb(255, 255, 0));
    EXPECT_EQ(plot.Pixel(x2, bottom - 2 - inner / 2), Rgb(255, 255, 0));
    // The highest point's dot leaves the frame whole.
    EXPECT_EQ(plot.Pixel(x1, 0), CHddGraphStatic::kDefaultFrameColour);
    // The read series' gap leaves its two points unjoined: nothing green between them.
    const int rx1 = 1 + (cli::kPlotWidth - 3) / 6;
    // 10e6 is a quarter of 40e6, so the dot sits a quarter of the inner height up.
    const int ry1 = bottom - 2 - inner / 4;
    EXPECT_EQ(plot.Pixel(rx1, ry1), Rgb(0, 255, 0));
    int greenBetween = 0;
    // The scan covers the columns just clear of both read dots and every row inside the frame,
    // where any green could only be a joining line.
    for (int x = rx1 + 3; x < 1 + 5 * (cli::kPlotWidth - 3) / 6 - 2; ++x)
        for (int y = 1; y < bottom; ++y)
            greenBetween += plot.Pixel(x, y) == Rgb(0, 255, 0);
    EXPECT_EQ(greenBetween, 0);
}

} // namespace
} // namespace corvane
