#pragma once
// What the deep test measured of the drive's speed as it went: the terminal's lines and the
// JSON report's figures.
#include <string>

#include <nlohmann/json.hpp>

#include "deep/deep_result.h"

namespace corvane::cli {

// The pace of both passes, the slow-down point and the sequential write classes judged on the
// write pass; empty when neither pass measured anything.
std::string DeepPaceText(const deep::DeepResult& result);

// The "pace" object of the deep report: each pass's rate by hundredths of the drive, slowest
// hundredth, longest transfer and slow-down point, and the sequential write classes.
nlohmann::json DeepPaceJson(const deep::DeepResult& result);

} // namespace corvane::cli
