#pragma once
// The speed test's figures in the JSON report.
#include <nlohmann/json.hpp>

#include "hosts/cli/cli_report.h"

namespace corvane::cli {

// The "speed" object of a drive's test: the figures of both directions (rates in MB/s of
// 1,000,000 bytes), the window series, the classes judged and the label held against.
nlohmann::json SpeedJson(const DriveReport& report);

} // namespace corvane::cli
