#pragma once
// The speed mode of the test command: its runs on the chosen drives, its report, and the label
// the drive is held against.
#include <atomic>
#include <string>
#include <vector>

#include "hosts/cli/cli_console.h"
#include "hosts/cli/cli_report.h"
#include "os/platform.h"
#include "speed/speed_classes.h"

namespace corvane::cli {

struct SpeedRunOptions {
    // The classes the package claims; empty: none given.
    std::vector<const speed::SpeedClass*> label;
    // How a label is named where this run's report is read, said when none was.
    std::string labelHow = "--label C10,U3,...";
    // Each drive's closing line when its run has ended.
    bool closingLines = true;
};

// Reads "C10,U3,V30,A1" (any letter case, blanks around the commas taken) into classes.
// Returns false with the reason otherwise.
bool ParseSpeedLabel(const std::string& text, std::vector<const speed::SpeedClass*>& classes,
                     std::string& error);

// Measures the drives (already chosen, checked and confirmed) in parallel, one thread each,
// each on its own drive only, and prints each drive's report when its run ends. When
// interrupted turns true every run stops before its next transfer. Returns the reports in the
// drives' order.
std::vector<DriveReport> RunDriveSpeeds(os::Platform& platform, CliConsole& console,
                                        const std::vector<DriveIdentity>& drives,
                                        const SpeedRunOptions& options,
                                        const std::atomic<bool>& interrupted);

// The speed test's report as the terminal shows it, one figure a line; bus is the panel's
// interface name of the drive.
std::string SpeedReportText(const std::string& drive, const std::string& bus,
                            const speed::SpeedResult& result,
                            const std::vector<const speed::SpeedClass*>& label,
                            const std::string& labelHow);

// True when the drive is reached through another bus than a card's own (SD, MMC): the classes
// are defined at the card's bus, so the figures are then indicative.
bool SpeedThroughReader(const std::string& bus);

// The closing line's words for a speed test that ran, before its time taken.
std::string SpeedClosingText(const DriveReport& report);

// "C10, U3".
std::string SpeedLabelText(const std::vector<const speed::SpeedClass*>& label);

} // namespace corvane::cli
