#pragma once
// The probe mode of the test command: its runs on the chosen drives, its report, and what the
// sampling modes cannot see.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/cli/cli_console.h"
#include "hosts/cli/cli_report.h"
#include "os/platform.h"

namespace corvane::cli {

struct ProbeRunOptions {
    // The largest write cache the flushes empty.
    std::uint64_t cacheLimitBytes = 0;
    // Each drive's closing line when its probe has ended.
    bool closingLines = true;
};

// Probes the drives (already chosen, checked and confirmed) in parallel, one thread each, each on
// its own drive only, and prints each drive's report when its probe ends. When interrupted
// turns true every probe stops before its next transfer. Returns the reports in the drives'
// order.
std::vector<DriveReport> RunDriveProbes(os::Platform& platform, CliConsole& console,
                                        const std::vector<DriveIdentity>& drives,
                                        const ProbeRunOptions& options,
                                        const std::atomic<bool>& interrupted);

// The probe's report as the terminal shows it, one figure a line.
std::string ProbeReportText(const std::string& drive, const probe::ProbeResult& result);

// True when the probe found an area from the drive's start that holds its data and a
// partition may be made of (a limbo, wrap-around or chain fake, or a good prefix of a faulty
// drive): the closing lines then name the fix with that size.
bool ProbeFindsFixArea(const probe::ProbeResult& result);

// What the probe cannot see.
std::string ProbeLimitsText();
// What a passing Quick or Full Test cannot see, and the mode that can.
std::string SampleLimitsText(TestMode mode, const std::string& drive);

} // namespace corvane::cli
