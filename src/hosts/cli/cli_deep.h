#pragma once
// The deep mode of the test command: its runs on the chosen drives, their status lines, their
// state between a stop and a resume, and the report.
#include <atomic>
#include <string>
#include <vector>

#include "deep/deep_result.h"
#include "hosts/cli/cli_console.h"
#include "hosts/cli/cli_report.h"
#include "os/platform.h"

namespace corvane::cli {

struct DeepRunOptions {
    // End each drive's run at its first loss.
    bool stopAtFirst = false;
    // Go on with each drive's stopped run instead of starting anew.
    bool resume = false;
    // Each drive's closing line when its run has ended.
    bool closingLines = true;
};

// Runs the deep test on the drives (already chosen, checked and confirmed) in parallel, one
// thread each, each on its own drive only, and prints each drive's report when its run ends.
// When interrupted turns true every run stops at its next transfer and keeps its state for a
// resume. Returns the reports in the drives' order.
std::vector<DriveReport> RunDriveDeeps(os::Platform& platform, CliConsole& console,
                                       const std::vector<DriveIdentity>& drives,
                                       const DeepRunOptions& options,
                                       const std::atomic<bool>& interrupted);

// The deep test's report as the terminal shows it, one figure a line.
std::string DeepReportText(const std::string& drive, const deep::DeepResult& result);

// What the status line of a running deep test shows: the pass, its percent, the rate of this
// session's pass, the amount written, the time elapsed and the time left.
std::string DeepStatusText(const std::string& drive, const deep::DeepPass pass,
                           std::uint64_t blocks, std::uint64_t written, std::uint64_t verified,
                           double passRate, double writeRate, double seconds, int columns);

} // namespace corvane::cli
