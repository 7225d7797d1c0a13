#include "probe/probe_block.h"

#include <cstring>

#include "base/byte_order.h"

namespace corvane::probe {
namespace {

// The format's second version: the tag covers the header only and the body is checked by
// making it again. A block of the first version never opens under these markers.
constexpr std::uint8_t kMarker[8] = {'C', 'V', 'N', 'P', 'R', 'O', 'B', '2'};
// Under the tag: a sector never opens as a block, nor a block's first sector as a sector.
constexpr std::uint8_t kSectorMarker[8] = {'C', 'V', 'N', 'P', 'S', 'E', 'C', '2'};
constexpr std::size_t kRunIdAt = 8;
constexpr std::size_t kAddressAt = 24;
constexpr std::size_t kSequenceAt = 32;
constexpr std::size_t kTagAt = 40;
// 192 bits of HMAC-SHA-256: a forger's guess is still hopeless, and the body starts at a
// multiple of the cipher's 16-byte block.
constexpr std::size_t kTagBytes = 24;
constexpr std::size_t kBodyAt = 64;
// What the tag is over: the header before it and the size of the unit, so a sector opens at
// its own size only.
constexpr std::size_t kTaggedBytes = kTagAt + 4;

// The tag of the header at data for a unit of bytes.
void HeaderTag(const ProbeSecret& secret, const std::uint8_t* data, std::size_t bytes,
               std::uint8_t* out) {
    std::uint8_t message[kTaggedBytes];
    std::memcpy(message, data, kTagAt);
    for (int i = 0; i < 4; ++i)
        message[kTagAt + i] = static_cast<std::uint8_t>(bytes >> (8 * i));
    std::uint8_t tag[32];
    KeyedTag(secret, message, sizeof message, tag);
    std::memcpy(out, tag, kTagBytes);
}

// The tag makes the header unforgeable, and the body is the keyed stream of exactly that
// address and sequence: a drive can only give back a unit it was given, whole.
void Seal(const std::uint8_t* marker, const ProbeSecret& secret, std::uint64_t address,
          std::uint64_t sequence, std::uint8_t* out, std::size_t bytes) {
    std::memcpy(out, marker, sizeof kMarker);
    std::memcpy(out + kRunIdAt, secret.runId.data(), secret.runId.size());
    StoreLe64(out + kAddressAt, address);
    StoreLe64(out + kSequenceAt, sequence);
    HeaderTag(secret, out, bytes, out + kTagAt);
    KeyedStream(secret, address, sequence, out + kBodyAt, bytes - kBodyAt);
}

std::optional<OpenedBlock> Open(const std::uint8_t* marker, const ProbeSecret& secret,
                                const std::uint8_t* data, std::size_t bytes) {
    if (bytes > kProbeBlockBytes || bytes < kProbeSectorMinBytes ||
        std::memcmp(data, marker, sizeof kMarker) != 0 ||
        std::memcmp(data + kRunIdAt, secret.runId.data(), secret.runId.size()) != 0)
        return std::nullopt;
    std::uint8_t tag[kTagBytes];
    HeaderTag(secret, data, bytes, tag);
    // Not secret comparisons: a forger does not know the tag or the body either way.
    if (std::memcmp(tag, data + kTagAt, kTagBytes) != 0)
        return std::nullopt;
    const std::uint64_t address = LoadLe64(data + kAddressAt);
    const std::uint64_t sequence = LoadLe64(data + kSequenceAt);
    // The body as it was sealed, made again: a unit of this run with one bit of its body
    // changed is no unit of this run.
    thread_local std::uint8_t expected[kProbeBlockBytes];
    KeyedStream(secret, address, sequence, expected, bytes - kBodyAt);
    if (std::memcmp(expected, data + kBodyAt, bytes - kBodyAt) != 0)
        return std::nullopt;
    return OpenedBlock{address, sequence};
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
