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

// The block and sector formats as bytes, for a fixed secret: every build seals these same bytes,
// so a unit sealed by one build opens in every other (the answers are those of the OpenSSL
// build; the Windows suite checks its own primitives against them).
ProbeSecret FormatSecret() {
    ProbeSecret secret;
    for (std::size_t i = 0; i < secret.runId.size(); ++i)
        secret.runId[i] = static_cast<std::uint8_t>(0x10 + i);
    SetBytes(secret.streamKey, {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15,
                                0x88, 0x09, 0xcf, 0x4f, 0x3c});
    for (std::size_t i = 0; i < secret.tagKey.size(); ++i)
        secret.tagKey[i] = static_cast<std::uint8_t>(0x40 + i);
    return secret;
}

std::vector<std::uint8_t> FromHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Counter mode over every length and at the counters where a build may make the stream in more
// than one way: the first two counter blocks of a sequence below 2^32, the blocks after them,
// and counters whose last four bytes start at 1 and at 2.
TEST(ProbeKeyed, StreamIsCounterModeAtEveryLengthAndStart) {
    const ProbeSecret secret = FormatSecret();
    const struct {
        std::uint64_t address, sequence;
        std::size_t bytes;
        const char* stream;
    } cases[] = {
        {5, 0, 16, "c936b3351ac001f736169eb1a0b202c0"},
        {0x1122334455667788ULL, 7, 40,
         "8090a3c052fdf7bdf83e23c010e6aafc74d03a0cc86ac9893c22c53056e4f8f8e85182232e7b4655"},
        {0x1122334455667788ULL, 0x0100000000000000ULL, 40,
         "6fff4dd965a775dd2d37e815e78004d2a246231ae34b01eb3bdda3a3846a0ec29639de5df6af779f"},
        {0x1122334455667788ULL, 0x0200000000000000ULL, 40,
         "a246231ae34b01eb3bdda3a3846a0ec29639de5df6af779f803f00bacfd5cd71fa76f8f8c24e014e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sequence);
        std::vector<std::uint8_t> out(c.bytes);
        KeyedStream(secret, c.address, c.sequence, out.data(), out.size());
        EXPECT_EQ(Hex(out.data(), out.size()), c.stream);
    }
    // A block's whole body: its first and last 16 bytes, and all of it through the tag.
    std::vector<std::uint8_t> body(kProbeBlockBytes - 64);
    KeyedStream(secret, 1000000, 1000000, body.data(), body.size());
    EXPECT_EQ(Hex(body.data(), 16), "3073ae48cdbcd8a8e7f11f6f0d3cc395");
    EXPECT_EQ(Hex(body.data() + body.size() - 16, 16), "586164717c46f22a59ff6ce8e9358c5b");
    std::uint8_t print[32];
    KeyedTag(secret, body.data(), body.size(), print);
    EXPECT_EQ(Hex(print, sizeof print),
              "700e553efe120407903439132d059645c4c8f94499a6230888cbc35cc6b56431");
}

TEST(ProbeKeyed, BlockFormatIsTheSameInEveryBuild) {
    const ProbeSecret secret = FormatSecret();
    std::vector<std::uint8_t> block(kProbeBlockBytes);
    SealProbeBlock(secret, 0x0123456789abULL, 0x0123456789abULL, block.data());
    // Marker, run id, address and sequence (little-endian), then 24 bytes of
    // HMAC-SHA-256(tag key, those 40 bytes and the block's size as 4 little-endian bytes).
    EXPECT_EQ(Hex(block.data(), 64), "43564e50524f4232101112131415161718191a1b1c1d1e1f"
                                     "ab89674523010000ab89674523010000"
                                     "69d4d026ee350b6333b7e5b9"
                                     "5a0a83d3e694b7a0785960b8");
    // The body: AES-128-CTR from the counter block address | sequence.
    EXPECT_EQ(Hex(block.data() + 64, 16), "7bbd6ff5032c9e843029b46103957da1");
    EXPECT_EQ(Hex(block.data() + kProbeBlockBytes - 16, 16), "6468b983d9e55e63bdc0d86255a19f31");
    // All 4096 bytes, through the tag primitive as a fingerprint.
    std::uint8_t print[32];
    KeyedTag(secret, block.data(), block.size(), print);
    EXPECT_EQ(Hex(print, sizeof print),
              "36660f6f9b08bef867538e579fff282dae9e45340bcbfd867099686f633491bf");
}

TEST(ProbeKeyed, SectorSealedByAnotherBuildOpens) {
    const std::vector<std::uint8_t> sector =
        FromHex("43564e5053454332101112131415161718191a1b1c1d1e1fb168de3a00000000"
                "0300000000000000b88e6084bf24ba2ce5c12621f92e11ef0b01e72cfa935d61"
                "681541b1f94e61f5f7879c9a35434b765cf1ce24ab9a87b05a4b308196fe92a8"
                "8e9fe7b609556841bdc716e847da1cafa0f8f2270c52eb5f0ce512c2f56adada"
                "77b1fb976f70e6bd93c72239909387e8d96e7034266072c0deca1ae7c0bf5bfc"
                "16bc8bc5acb57298b65c9e933a07265d6474ec71c82998a8c0afb1febaefadc6"
                "ead15c68be575815427d2931bbbb0a2430913ee809d16f144a6a88ea4126b01a"
                "f7e4a77d722bf7e3ff023d7c0c3b53cf43d56fd48e0c8739c0805a73b42248d3"
                "ef53d228b61bd9c98e71f99397b684d43d2c355890949e617cc6c7bca8123632"
                "34a6a352a1f8941822519a239f7764a53dfad5538c8f5378aac819b20470125b"
                "14a4655632abcd5918490cf2c6295f69a3e9b0ec84f5add8bd5e49a9d6f0d7dc"
                "cf72eeb8dbfa4dc72ed7c9beebfd20ee90ef3df8aea392a257c40c0bcac50ba7"
                "0a6ac644cd7bef0bb7455e6af567746fb61d0c82724721ad347dc478793b4345"
                "cd885f338a9c8f1dd7ec1f4b8daaf11829674d70a721283340bea7df4f31826d"
                "e042eb04a0b4f4071f4ac3ba1777b6885c6e96e2712ff1ca5f4f3ffe57ebc478"
                "7fc5eebf8f50407a27c47c728ef93fc5c84280476fe719a871eb36f4b8e07ed7");
    ASSERT_EQ(sector.size(), 512u);
    const ProbeSecret secret = FormatSecret();
    const std::optional<OpenedBlock> opened = OpenProbeSector(secret, sector.data(), 512);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->address, 987654321u);
    EXPECT_EQ(opened->sequence, 3u);
    std::vector<std::uint8_t> sealed(512);
    SealProbeSector(secret, 987654321, 3, sealed.data(), 512);
    EXPECT_EQ(Hex(sealed.data(), sealed.size()), Hex(sector.data(), sector.size()));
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
        // Its first 512 bytes are no sector of 512 bytes, though header and body start alike.
        if (bytes > kProbeSectorMinBytes) {
            EXPECT_FALSE(OpenProbeSector(a, sector.data(), kProbeSectorMinBytes).has_value());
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
