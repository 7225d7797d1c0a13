#include "probe/probe_block.h"

#include <cstring>

namespace corvane::probe {
namespace {

constexpr std::uint8_t kMarker[8] = {'C', 'V', 'N', 'P', 'R', 'O', 'B', '1'};
// Under the tag: a sector never opens as a block, nor a block's first sector as a sector.
constexpr std::uint8_t kSectorMarker[8] = {'C', 'V', 'N', 'P', 'S', 'E', 'C', '1'};
constexpr std::size_t kRunIdAt = 8;
constexpr std::size_t kAddressAt = 24;
constexpr std::size_t kSequenceAt = 32;
constexpr std::size_t kBodyAt = 40;
constexpr std::size_t kTagBytes = 32;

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

void Seal(const std::uint8_t* marker, const ProbeSecret& secret, std::uint64_t address,
          std::uint64_t sequence, std::uint8_t* out, std::size_t bytes) {
    const std::size_t tagAt = bytes - kTagBytes;
    std::memcpy(out, marker, sizeof kMarker);
    std::memcpy(out + kRunIdAt, secret.runId.data(), secret.runId.size());
    PutLe64(out + kAddressAt, address);
    PutLe64(out + kSequenceAt, sequence);
    KeyedStream(secret, address, sequence, out + kBodyAt, tagAt - kBodyAt);
    KeyedTag(secret, out, tagAt, out + tagAt);
}

std::optional<OpenedBlock> Open(const std::uint8_t* marker, const ProbeSecret& secret,
                                const std::uint8_t* data, std::size_t bytes) {
    const std::size_t tagAt = bytes - kTagBytes;
    if (std::memcmp(data, marker, sizeof kMarker) != 0 ||
        std::memcmp(data + kRunIdAt, secret.runId.data(), secret.runId.size()) != 0)
        return std::nullopt;
    std::uint8_t tag[kTagBytes];
    KeyedTag(secret, data, tagAt, tag);
    // Not a secret comparison: the tag of a forged block is unknown to its forger either way.
    if (std::memcmp(tag, data + tagAt, kTagBytes) != 0)
        return std::nullopt;
    return OpenedBlock{GetLe64(data + kAddressAt), GetLe64(data + kSequenceAt)};
}

} // namespace

void SealProbeBlock(const ProbeSecret& secret, std::uint64_t address, std::uint64_t sequence,
                    std::uint8_t* out) {
    Seal(kMarker, secret, address, sequence, out, kProbeBlockBytes);
}

std::optional<OpenedBlock> OpenProbeBlock(const ProbeSecret& secret, const std::uint8_t* data) {
    return Open(kMarker, secret, data, kProbeBlockBytes);
}

void SealProbeSector(const ProbeSecret& secret, std::uint64_t sector, std::uint64_t sequence,
                     std::uint8_t* out, std::uint32_t bytes) {
    Seal(kSectorMarker, secret, sector, sequence, out, bytes);
}

std::optional<OpenedBlock> OpenProbeSector(const ProbeSecret& secret, const std::uint8_t* data,
                                           std::uint32_t bytes) {
    return Open(kSectorMarker, secret, data, bytes);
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
