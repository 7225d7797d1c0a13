#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane::probe {

// The secrets of one probe run, drawn from the system's random source. The run id is written
// into every block in the clear; the keys never leave the process.
struct ProbeSecret {
    std::array<std::uint8_t, 16> runId{};
    std::array<std::uint8_t, 16> streamKey{};
    std::array<std::uint8_t, 32> tagKey{};
    std::array<std::uint8_t, 32> positionKey{};
};

// The keyed primitives the probe stands on (AES-128-CTR, HMAC-SHA-256); one implementation a
// build. A fresh secret; false when the system's random source fails.
bool NewProbeSecret(ProbeSecret& secret);
// n bytes of the keyed stream for the block (address, sequence).
void KeyedStream(const ProbeSecret& secret, std::uint64_t address, std::uint64_t sequence,
                 std::uint8_t* out, std::size_t n);
// The 32-byte keyed tag of data.
void KeyedTag(const ProbeSecret& secret, const std::uint8_t* data, std::size_t n,
              std::uint8_t* out);
// A secret 64-bit number for (purpose, index): positions an observer cannot predict.
std::uint64_t KeyedNumber(const ProbeSecret& secret, std::uint64_t purpose, std::uint64_t index);

} // namespace corvane::probe
