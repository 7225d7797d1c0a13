#pragma once
#include <map>
#include <string>
#include <vector>

#include "os/sim/sim_drive_config.h"

namespace corvane::testing {

// A whole run through the main window as every host must show it: the drives, what the user
// does, and what the window shows, in the events every host's test records:
//   "text <id> <text>"  a control's text changed      "bar <text>"    the progress bar's text
//   "enable <id>"       a control became enabled      "disable <id>"  ... disabled
//   "box <text>"        a message box was shown
struct WindowRun {
    std::vector<os::sim::SimDriveConfig> drives;
    int comboLine = 0;        // the line the user picks
    std::string drive;        // the drive on that line
    std::vector<int> answers; // the answers to the Yes/No boxes, in order
    // Events that must come in this order (others may come between them).
    std::vector<std::string> steps;
    std::vector<std::string> boxes; // every box's text, in order
    std::vector<int> plotCountsAtClear;
    std::size_t writePassBars = 0; // "bar Writing Data ..." events
    std::string lastBar;
    std::map<int, std::string> textsAtEnd;
};

// The Quick Test of a "16 GB" fake that wraps at 8 GiB, picked as the second of two drives.
const WindowRun& QuickTestOfAWrappingFake();

// The first step of steps that events lack in that order; empty when all are there.
std::string FirstMissingStep(const std::vector<std::string>& events,
                             const std::vector<std::string>& steps);
// The events that begin with prefix, in order.
std::vector<std::string> EventsWithPrefix(const std::vector<std::string>& events,
                                          const std::string& prefix);

} // namespace corvane::testing
