#include "probe/probe_keyed.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <memory>

namespace corvane::probe {
namespace {

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MacFree {
    void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};

// The probe stamps every sector on its own: millions of short messages a run. The key schedule
// and the MAC's setup are kept per thread and per key, so each message costs only its bytes.
struct StreamState {
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx{EVP_CIPHER_CTX_new()};
    std::array<std::uint8_t, 16> key{};
    bool keyed = false;
};

struct TagState {
    std::unique_ptr<EVP_MAC_CTX, MacFree> ctx;
    std::array<std::uint8_t, 32> key{};
    bool keyed = false;
};

EVP_MAC_CTX* KeyedMac(TagState& state, const std::array<std::uint8_t, 32>& key) {
    if (!state.keyed || state.key != key) {
        EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        state.ctx.reset(mac ? EVP_MAC_CTX_new(mac) : nullptr);
        EVP_MAC_free(mac);
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end()};
        if (!state.ctx || EVP_MAC_init(state.ctx.get(), key.data(), key.size(), params) != 1) {
            state.ctx.reset();
            return nullptr;
        }
        state.key = key;
        state.keyed = true;
        return state.ctx.get();
    }
    // The same key again: a fresh message under the key already set up.
    return EVP_MAC_init(state.ctx.get(), nullptr, 0, nullptr) == 1 ? state.ctx.get() : nullptr;
}

void PutLe64(std::uint8_t* out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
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
    PutLe64(iv, address);
    PutLe64(iv + 8, sequence);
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
    std::memset(out, 0, n);
    int len = 0;
    EVP_EncryptUpdate(state.ctx.get(), out, &len, out, static_cast<int>(n));
}

void KeyedTag(const ProbeSecret& secret, const std::uint8_t* data, std::size_t n,
              std::uint8_t* out) {
    thread_local TagState state;
    EVP_MAC_CTX* mac = KeyedMac(state, secret.tagKey);
    std::size_t len = 0;
    if (mac && EVP_MAC_update(mac, data, n) == 1 && EVP_MAC_final(mac, out, &len, 32) == 1 &&
        len == 32)
        return;
    // The library failed: the one-shot form, which sets everything up again.
    unsigned int oneShot = 32;
    HMAC(EVP_sha256(), secret.tagKey.data(), static_cast<int>(secret.tagKey.size()), data, n, out,
         &oneShot);
}

std::uint64_t KeyedNumber(const ProbeSecret& secret, std::uint64_t purpose, std::uint64_t index) {
    std::uint8_t message[16];
    PutLe64(message, purpose);
    PutLe64(message + 8, index);
    std::uint8_t digest[32];
    unsigned int len = 32;
    HMAC(EVP_sha256(), secret.positionKey.data(), static_cast<int>(secret.positionKey.size()),
         message, sizeof message, digest, &len);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t{digest[i]} << (8 * i);
    return v;
}

} // namespace corvane::probe
