#include "probe/probe_keyed.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

namespace corvane::probe {
namespace {

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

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
    thread_local std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ctr(), nullptr, secret.streamKey.data(), iv);
    std::memset(out, 0, n);
    int len = 0;
    EVP_EncryptUpdate(ctx.get(), out, &len, out, static_cast<int>(n));
}

void KeyedTag(const ProbeSecret& secret, const std::uint8_t* data, std::size_t n,
              std::uint8_t* out) {
    unsigned int len = 32;
    HMAC(EVP_sha256(), secret.tagKey.data(), static_cast<int>(secret.tagKey.size()), data, n, out,
         &len);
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
