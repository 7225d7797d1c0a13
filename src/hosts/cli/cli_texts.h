#pragma once
// The terminal's own words: counts, times, rates, the status line and the closing line. The
// messages of a run are the engine's (size_test_texts.h); these only say what the terminal adds.
#include <cstdint>
#include <cstdio>
#include <string>

#include "hosts/cli/cli_report.h"
#include "sizetest/run_words.h"

namespace corvane::cli {

// "1 block", "2 blocks", "0 blocks".
std::string CountText(std::uint64_t count, const std::string& singular);
// A run's time taken, as every host says it.
using corvane::DurationText;
// A time on the status line: "0:07", "12:34", "1:02:03".
std::string ClockText(double seconds);
// Bytes per second in decimal megabytes: "12.3 MB/s".
std::string RateText(double bytesPerSecond);
// The same to two places, as the speed figures are reported: "12.34 MB/s".
std::string FineRateText(double bytesPerSecond);
// A byte count in full with its size in binary units: "3221225472 bytes (3.00 GiB)",
// "1048576 bytes (1.00 MiB)".
std::string ByteCountText(std::uint64_t bytes);
// printf's formatting of values, up to 255 characters.
std::string FormattedText(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// What the status line shows of one running drive.
struct StatusFigures {
    std::string drive;
    TestPass pass = TestPass::Write;
    std::uint64_t blocksPerPass = 0;
    std::uint64_t blocksWritten = 0;
    std::uint64_t blocksVerified = 0;
    std::uint64_t bytesMoved = 0; // written and read back so far
    double seconds = 0;           // since the run started
};

// "sdb  write pass 42%  3.1 MB/s  0:12 elapsed  0:17 left", cut to fit within columns - 1
// characters (a line that reaches the last column wraps on some terminals). Percent, rate and
// time left come from the blocks done: both passes together are the whole of the work.
std::string StatusLineText(const StatusFigures& figures, int columns);

// What happened to one drive, in one line: completed, stopped at a block, failed at a position,
// or not tested; with the blocks of both passes and the time taken.
std::string ClosingLineText(const DriveReport& report);
// The closing line and, below it, the drive's identity line when anything is known of it: the
// text report of one drive.
std::string ClosingText(const DriveReport& report);

} // namespace corvane::cli
