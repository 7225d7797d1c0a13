#pragma once
// One worker thread per drive, for the modes whose run on a drive is one blocking call.
#include <cstddef>
#include <thread>
#include <vector>

#include "hosts/cli/cli_console.h"
#include "hosts/cli/cli_report.h"

namespace corvane::cli {

// Runs run(slot, report) for every drive at once, each on a thread of its own with the
// drive's console slot and its report (the identity already in it), and returns the reports
// in the order of drives once every run has ended.
template <typename Run>
std::vector<DriveReport> RunOnEveryDrive(CliConsole& console,
                                         const std::vector<DriveIdentity>& drives, Run run) {
    std::vector<DriveReport> reports(drives.size());
    std::vector<int> slots;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        reports[i].identity = drives[i];
        slots.push_back(console.AddDrive(drives[i].name));
    }
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < drives.size(); ++i)
        workers.emplace_back([&, i] { run(slots[i], reports[i]); });
    for (std::thread& worker : workers)
        worker.join();
    return reports;
}

} // namespace corvane::cli
