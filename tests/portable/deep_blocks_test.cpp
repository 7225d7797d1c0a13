// How a block read back classifies, for every way a drive can give back something else than
// what it was given: the header and the body must both be this run's, of the same block.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "deep/deep_blocks.h"

namespace corvane::deep {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ReadBack {
    std::string name;
    std::function<Bytes(const KeyedDeepBlocks& run, const KeyedDeepBlocks& other)> bytes;
    DeepClass expected;
};

constexpr std::uint64_t kAt = 5000;

Bytes Sealed(const KeyedDeepBlocks& blocks, std::uint64_t address) {
    Bytes b(kDeepBlockBytes);
    blocks.Seal(address, b.data());
    return b;
}

Bytes Changed(Bytes b, std::size_t at) {
    b[at] ^= 0x01;
    return b;
}

// The first `head` bytes of one block over the rest of another.
Bytes Spliced(const Bytes& head, const Bytes& rest, std::size_t headBytes) {
    Bytes b = rest;
    std::memcpy(b.data(), head.data(), headBytes);
    return b;
}

TEST(DeepBlocks, EveryReadBackClassifiesAsWhatItIs) {
    probe::ProbeSecret a, b;
    ASSERT_TRUE(probe::NewProbeSecret(a));
    ASSERT_TRUE(probe::NewProbeSecret(b));
    // Another run that drew the same run id: only its keys tell its blocks apart.
    probe::ProbeSecret sameId = b;
    sameId.runId = a.runId;
    const KeyedDeepBlocks run(a), other(b), twin(sameId);

    const std::vector<ReadBack> cases = {
        {"its own block", [](auto& r, auto&) { return Sealed(r, kAt); }, DeepClass::Good},
        {"the block of another address", [](auto& r, auto&) { return Sealed(r, kAt + 4096); },
         DeepClass::Alias},
        {"the block of address 0", [](auto& r, auto&) { return Sealed(r, 0); }, DeepClass::Alias},
        {"zeros", [](auto&, auto&) { return Bytes(kDeepBlockBytes, 0x00); }, DeepClass::Lost},
        {"0xFF", [](auto&, auto&) { return Bytes(kDeepBlockBytes, 0xFF); }, DeepClass::Lost},
        {"zeros but one byte",
         [](auto&, auto&) { return Changed(Bytes(kDeepBlockBytes, 0x00), 4095); },
         DeepClass::Foreign},
        {"another run's block", [](auto&, auto& o) { return Sealed(o, kAt); }, DeepClass::Foreign},
        {"a run's block with this run's id", [&twin](auto&, auto&) { return Sealed(twin, kAt); },
         DeepClass::Foreign},
        {"its block with a bit of the body changed",
         [](auto& r, auto&) { return Changed(Sealed(r, kAt), 3000); }, DeepClass::Foreign},
        {"its block with the last byte changed",
         [](auto& r, auto&) { return Changed(Sealed(r, kAt), kDeepBlockBytes - 1); },
         DeepClass::Foreign},
        {"its block with the address changed",
         [](auto& r, auto&) { return Changed(Sealed(r, kAt), 24); }, DeepClass::Foreign},
        {"its block with the tag changed",
         [](auto& r, auto&) { return Changed(Sealed(r, kAt), 50); }, DeepClass::Foreign},
        // The header of this address over the body of another: a drive that keeps headers
        // and makes up bodies (or shares bodies between blocks) is caught by the body.
        {"its header over the body of another block",
         [](auto& r, auto&) { return Spliced(Sealed(r, kAt), Sealed(r, kAt + 1), 64); },
         DeepClass::Foreign},
        {"its header over zeros",
         [](auto& r, auto&) { return Spliced(Sealed(r, kAt), Bytes(kDeepBlockBytes, 0), 64); },
         DeepClass::Foreign},
        // Half of the block kept, the rest from a neighbour: a drive that stores less than it
        // was given.
        {"its first half over another block",
         [](auto& r, auto&) { return Spliced(Sealed(r, kAt), Sealed(r, kAt + 1), 2048); },
         DeepClass::Foreign},
        {"another block's header over its body",
         [](auto& r, auto&) { return Spliced(Sealed(r, kAt + 1), Sealed(r, kAt), 64); },
         DeepClass::Foreign},
    };
    for (const ReadBack& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = c.bytes(run, other);
        EXPECT_EQ(DeepClassName(ClassifyDeepBlock(run, data.data(), kAt)),
                  std::string(DeepClassName(c.expected)));
    }
}

// What an aliased block opens as: the address and sequence it was sealed with, whichever
// address it is read at.
TEST(DeepBlocks, AnAliasOpensAsTheBlockItIs) {
    probe::ProbeSecret a;
    ASSERT_TRUE(probe::NewProbeSecret(a));
    const KeyedDeepBlocks run(a);
    const Bytes block = Sealed(run, 123456789);
    const std::optional<probe::OpenedBlock> opened = run.Open(block.data(), 42);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->address, 123456789u);
    EXPECT_EQ(opened->sequence, 123456789u);
}

} // namespace
} // namespace corvane::deep
