#pragma once
// The probe mode of the test command: its run on the chosen drive, its report, and the note the
// sampling modes add to a pass.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/corvane_app.h"
#include "hosts/cli/cli_command.h"

namespace corvane {

namespace probe {
struct ProbeResult;
}

// Runs the probe on drive (already chosen and checked by the test command) and prints its
// report; the result is the exit code.
int RunProbeTest(CCorvaneApp& app, const std::string& drive, const CliCommand& command);

// The probe's report as the terminal shows it (in builds with the probe).
void PrintProbeReport(std::FILE* out, const std::string& drive, const probe::ProbeResult& result);

// What a passing Quick or Full Test cannot see, and the mode that can, printed after its own
// texts.
void PrintSampleLimits(std::FILE* out, bool full, const std::string& drive);

} // namespace corvane
