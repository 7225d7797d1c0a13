#include "probe/probe_keyed.h"

// The plain SHA-256 state below is deprecated in the library's headers (see TagState).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "base/byte_order.h"

namespace corvane::probe {
namespace {

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
// The probe stamps every sector on its own and the deep test every block: millions of short
// messages a run. The key schedule and the MAC's keyed state are kept per thread and per key,
// so each message costs only its bytes.
struct StreamState {
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx{EVP_CIPHER_CTX_new()};
    std::array<std::uint8_t, 16> key{};
    bool keyed = false;
};

// HMAC-SHA-256 from the hash states after the key's inner and outer pad: a tag of a short
// header is then two compressions of the hash. The library's MAC interface copies a hash
// context from the heap for each message, which costs more than the hashing; its plain SHA-256
// state, deprecated in favour of that interface but kept by the library, is a struct that
// copies by value.
struct TagState {
    SHA256_CTX inner{};
    SHA256_CTX outer{};
    std::array<std::uint8_t, 32> key{};
    bool keyed = false;
};

void PadState(SHA256_CTX& state, const std::array<std::uint8_t, 32>& key, std::uint8_t pad) {
    std::uint8_t block[SHA256_CBLOCK];
    std::memset(block, pad, sizeof block);
    for (std::size_t i = 0; i < key.size(); ++i)
        block[i] = static_cast<std::uint8_t>(block[i] ^ key[i]);
    SHA256_Init(&state);
    SHA256_Update(&state, block, sizeof block);
}

void Hmac(TagState& state, const std::array<std::uint8_t, 32>& key, const std::uint8_t* data,
          std::size_t n, std::uint8_t* out) {
    if (!state.keyed || state.key != key) {
        PadState(state.inner, key, 0x36);
        PadState(state.outer, key, 0x5c);
        state.key = key;
        state.keyed = true;
    }
    SHA256_CTX hash = state.inner;
    std::uint8_t inner[SHA256_DIGEST_LENGTH];
    SHA256_Update(&hash, data, n);
    SHA256_Final(inner, &hash);
    hash = state.outer;
    SHA256_Update(&hash, inner, sizeof inner);
    SHA256_Final(out, &hash);
}

} // namespace

bool NewProbeSecret(ProbeSecret& secret) {
    return RAND_bytes(secret.runId.data(), static_cast<int>(secret.runId.size())) == 1 &&
           RAND_bytes(secret.streamKey.data(), static_cast<int>(secret.streamKey.size())) == 1 &&
           RAND_bytes(secret.tagKey.data(), static_cast<int>(secret.tagKey.size())) == 1 &&
           RAND_bytes(secret.positionKey.data(), static_cast<int>(secret.positionKey.size())) == 1;
}

void KeyedStream(const ProbeSecret& secret, std::uint64_t address, std::uint64_t sequence,
                 std::uint8_t* out, std::size_t n) {
    // The counter block: address and sequence make every block's stream its own.
    std::uint8_t iv[16];
    StoreLe64(iv, address);
    StoreLe64(iv + 8, sequence);
    // The high counter bytes carry the sequence; a block needs 256 counter steps, which never
    // reach it.
    thread_local StreamState state;
    if (!state.keyed || state.key != secret.streamKey) {
        EVP_EncryptInit_ex(state.ctx.get(), EVP_aes_128_ctr(), nullptr, secret.streamKey.data(),
                           iv);
        state.key = secret.streamKey;
        state.keyed = true;
    } else {
        // The key schedule stays; only the counter block is new.
        EVP_EncryptInit_ex(state.ctx.get(), nullptr, nullptr, nullptr, iv);
    }
    // The stream is the encryption of zeros, read from a block that stays in the cache rather
    // than written into out first.
    static const std::uint8_t kZeros[4096] = {};
    std::size_t done = 0;
    while (done < n) {
        const std::size_t now = std::min(n - done, sizeof kZeros);
        int len = 0;
        EVP_EncryptUpdate(state.ctx.get(), out + done, &len, kZeros, static_cast<int>(now));
        done += now;
    }
}

void KeyedTag(const ProbeSecret& secret, const std::uint8_t* data, std::size_t n,
              std::uint8_t* out) {
    thread_local TagState state;
    Hmac(state, secret.tagKey, data, n, out);
}

std::uint64_t KeyedNumber(const ProbeSecret& secret, std::uint64_t purpose, std::uint64_t index) {
    std::uint8_t message[16];
    StoreLe64(message, purpose);
    StoreLe64(message + 8, index);
    std::uint8_t digest[32];
    thread_local TagState state;
    Hmac(state, secret.positionKey, message, sizeof message, digest);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t{digest[i]} << (8 * i);
    return v;
}

} // namespace corvane::probe
