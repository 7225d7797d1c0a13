// The keyed primitives give the published answers of AES-128 in counter mode and HMAC-SHA-256,
// whichever library the build takes them from, so every build seals the same blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "probe/probe_block.h"
#include "probe/probe_keyed.h"

namespace corvane::probe {
namespace {

std::string Hex(const std::uint8_t* data, std::size_t n) {
    std::string text;
    char two[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", data[i]);
        text += two;
    }
    return text;
}

template <std::size_t N>
void SetBytes(std::array<std::uint8_t, N>& out, const std::vector<std::uint8_t>& bytes) {
    out.fill(0);
    std::copy(bytes.begin(), bytes.end(), out.begin());
}

TEST(ProbeKeyed, StreamIsAesCounterModeOverAddressAndSequence) {
    // The counter block f0 f1 ... ff is address 0xf7f6f5f4f3f2f1f0 and sequence
    // 0xfffefdfcfbfaf9f8, little-endian; the second block carries into the byte before the last.
    ProbeSecret secret;
    SetBytes(secret.streamKey, {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15,
                                0x88, 0x09, 0xcf, 0x4f, 0x3c});
    std::uint8_t out[40];
    KeyedStream(secret, 0xf7f6f5f4f3f2f1f0ULL, 0xfffefdfcfbfaf9f8ULL, out, sizeof out);
    EXPECT_EQ(Hex(out, sizeof out), "ec8cdf7398607cb0f2d21675ea9ea1e4"
                                    "362b7c3c6773516318a077d7fc5073ae"
                                    "6a2cc3787889374f");
}

TEST(ProbeKeyed, TagIsHmacSha256) {
    ProbeSecret secret;
    SetBytes(secret.tagKey, {'J', 'e', 'f', 'e'});
    const std::string data = "what do ya want for nothing?";
    std::uint8_t tag[32];
    KeyedTag(secret, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), tag);
    EXPECT_EQ(Hex(tag, sizeof tag),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(ProbeKeyed, SecretsAreFreshAndBlocksOpenOnlyUnderTheirOwn) {
    ProbeSecret a, b;
    ASSERT_TRUE(NewProbeSecret(a));
    ASSERT_TRUE(NewProbeSecret(b));
    EXPECT_NE(a.streamKey, b.streamKey);
    EXPECT_NE(a.tagKey, b.tagKey);
    std::vector<std::uint8_t> block(kProbeBlockBytes);
    SealProbeBlock(a, 12345, 7, block.data());
    const std::optional<OpenedBlock> opened = OpenProbeBlock(a, block.data());
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->address, 12345u);
    EXPECT_EQ(opened->sequence, 7u);
    EXPECT_FALSE(OpenProbeBlock(b, block.data()).has_value());
    block[2000] ^= 1;
    EXPECT_FALSE(OpenProbeBlock(a, block.data()).has_value());
}

// Every sector proves by itself which sector of this run it holds: a sector opens at its own
// size only, under its own run's keys, not as a block, and a block's first sector does not open
// as a sector, so a drive that moves sectors within a block cannot pass one for another.
TEST(ProbeKeyed, SectorsOpenAloneAndNeverAsBlocks) {
    ProbeSecret a, b;
    ASSERT_TRUE(NewProbeSecret(a));
    ASSERT_TRUE(NewProbeSecret(b));
    for (std::uint32_t bytes : {512u, 1024u, 4096u}) {
        SCOPED_TRACE(bytes);
        std::vector<std::uint8_t> sector(bytes);
        SealProbeSector(a, 987654321, 3, sector.data(), bytes);
        const std::optional<OpenedBlock> opened = OpenProbeSector(a, sector.data(), bytes);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->address, 987654321u);
        EXPECT_EQ(opened->sequence, 3u);
        EXPECT_FALSE(OpenProbeSector(b, sector.data(), bytes).has_value());
        if (bytes == kProbeBlockBytes) {
            EXPECT_FALSE(OpenProbeBlock(a, sector.data()).has_value());
        }
        sector[bytes / 2] ^= 0x80;
        EXPECT_FALSE(OpenProbeSector(a, sector.data(), bytes).has_value());
    }
    std::vector<std::uint8_t> block(kProbeBlockBytes);
    SealProbeBlock(a, 8, 1, block.data());
    EXPECT_FALSE(OpenProbeSector(a, block.data(), 512).has_value());
    EXPECT_FALSE(OpenProbeSector(a, block.data(), kProbeBlockBytes).has_value());
}

} // namespace
} // namespace corvane::probe
