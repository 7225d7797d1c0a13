#include "probe/probe_block.h"

#include <cstring>

namespace corvane::probe {
namespace {

constexpr std::uint8_t kMarker[8] = {'C', 'V', 'N', 'P', 'R', 'O', 'B', '1'};
constexpr std::size_t kRunIdAt = 8;
constexpr std::size_t kAddressAt = 24;
constexpr std::size_t kSequenceAt = 32;
constexpr std::size_t kBodyAt = 40;
constexpr std::size_t kTagBytes = 32;
constexpr std::size_t kTagAt = kProbeBlockBytes - kTagBytes;

void PutLe64(std::uint8_t* out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t GetLe64(const std::uint8_t* in) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t{in[i]} << (8 * i);
    return v;
}

} // namespace

void SealProbeBlock(const ProbeSecret& secret, std::uint64_t address, std::uint64_t sequence,
                    std::uint8_t* out) {
    std::memcpy(out, kMarker, sizeof kMarker);
    std::memcpy(out + kRunIdAt, secret.runId.data(), secret.runId.size());
    PutLe64(out + kAddressAt, address);
    PutLe64(out + kSequenceAt, sequence);
    KeyedStream(secret, address, sequence, out + kBodyAt, kTagAt - kBodyAt);
    KeyedTag(secret, out, kTagAt, out + kTagAt);
}

std::optional<OpenedBlock> OpenProbeBlock(const ProbeSecret& secret, const std::uint8_t* data) {
    if (std::memcmp(data, kMarker, sizeof kMarker) != 0 ||
        std::memcmp(data + kRunIdAt, secret.runId.data(), secret.runId.size()) != 0)
        return std::nullopt;
    std::uint8_t tag[kTagBytes];
    KeyedTag(secret, data, kTagAt, tag);
    // Not a secret comparison: the tag of a forged block is unknown to its forger either way.
    if (std::memcmp(tag, data + kTagAt, kTagBytes) != 0)
        return std::nullopt;
    return OpenedBlock{GetLe64(data + kAddressAt), GetLe64(data + kSequenceAt)};
}

const char* BlockClassName(BlockClass c) {
    switch (c) {
    case BlockClass::Good:
        return "good";
    case BlockClass::Stale:
        return "stale";
    case BlockClass::Alias:
        return "alias";
    case BlockClass::Foreign:
        return "foreign";
    case BlockClass::IoError:
        return "I/O error";
    }
    return "?";
}

} // namespace corvane::probe
