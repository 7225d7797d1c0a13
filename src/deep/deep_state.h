#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "deep/deep_result.h"
#include "probe/probe_keyed.h"

namespace corvane::deep {

// Who the drive of a run is: a resumed run must find the same drive, of the same size.
struct DeepDrive {
    std::string name;
    std::string vendor;
    std::string product;
    std::string revision;
    std::uint64_t bytes = 0;
    std::uint32_t sectorSize = 0;
    bool operator==(const DeepDrive&) const = default;
};

// What a stopped run keeps to go on: its drive, its secret and where it stands. The secret is
// what makes its blocks unforgeable, so the text holds key material.
struct DeepRunState {
    DeepDrive drive;
    probe::ProbeSecret secret;
    DeepResult result;
};

// The state as a small text of key=value lines. Texts that hold a line break have it replaced
// by a space, here and in DeepDrive comparisons alike (see OneLine).
std::string DeepStateText(const DeepRunState& state);
// The state from such a text; nothing, with why set, when it is not one.
std::optional<DeepRunState> ParseDeepState(const std::string& text, std::string& why);
// A drive text as the state keeps it.
std::string OneLine(const std::string& text);

} // namespace corvane::deep
