// The probe's keyed primitives on Windows, from the system's own cryptography (CNG): AES-128 in
// counter mode, HMAC-SHA-256 and the system's random source. The stream and the tags are the
// same bytes as those of the other builds for the same secret.
#include "probe/probe_keyed.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "base/byte_order.h"

namespace corvane::probe {
namespace {

bool Ok(NTSTATUS status) {
    return status >= 0;
}

// The algorithm providers, opened once for the process (they are safe to share by threads).
struct Providers {
    BCRYPT_ALG_HANDLE aes = nullptr;
    BCRYPT_ALG_HANDLE hmac = nullptr;
    bool ok = false;

    Providers() {
        ok = Ok(BCryptOpenAlgorithmProvider(&aes, BCRYPT_AES_ALGORITHM, nullptr, 0)) &&
             Ok(BCryptSetProperty(
                 aes, BCRYPT_CHAINING_MODE,
                 reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                 sizeof(BCRYPT_CHAIN_MODE_ECB), 0)) &&
             Ok(BCryptOpenAlgorithmProvider(&hmac, BCRYPT_SHA256_ALGORITHM, nullptr,
                                            BCRYPT_ALG_HANDLE_HMAC_FLAG));
    }
    ~Providers() {
        if (aes)
            BCryptCloseAlgorithmProvider(aes, 0);
        if (hmac)
            BCryptCloseAlgorithmProvider(hmac, 0);
    }
};

Providers& TheProviders() {
    static Providers providers;
    return providers;
}

// A hash object keyed once for a thread and a key: each message duplicates it rather than
// setting the key up again (the key's pads cost more hashing than a short header).
struct TagState {
    std::array<std::uint8_t, 32> key{};
    BCRYPT_HASH_HANDLE keyed = nullptr;
    TagState() = default;
    TagState(const TagState&) = delete;
    TagState& operator=(const TagState&) = delete;
    ~TagState() {
        if (keyed)
            BCryptDestroyHash(keyed);
    }
};

void Hmac(TagState& state, const std::array<std::uint8_t, 32>& key, const std::uint8_t* data,
          std::size_t n, std::uint8_t* out) {
    std::memset(out, 0, 32);
    Providers& p = TheProviders();
    if (!p.ok)
        return;
    if (!state.keyed || state.key != key) {
        if (state.keyed)
            BCryptDestroyHash(state.keyed);
        state.keyed = nullptr;
        if (!Ok(BCryptCreateHash(p.hmac, &state.keyed, nullptr, 0, const_cast<PUCHAR>(key.data()),
                                 static_cast<ULONG>(key.size()), 0))) {
            state.keyed = nullptr;
            return;
        }
        state.key = key;
    }
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!Ok(BCryptDuplicateHash(state.keyed, &hash, nullptr, 0, 0)))
        return;
    if (Ok(BCryptHashData(hash, const_cast<PUCHAR>(data), static_cast<ULONG>(n), 0)))
        BCryptFinishHash(hash, out, 32, 0);
    BCryptDestroyHash(hash);
}

// The AES key object of a thread's last stream key: its schedule is made once, not per block.
struct StreamState {
    std::array<std::uint8_t, 16> key{};
    BCRYPT_KEY_HANDLE handle = nullptr;
    StreamState() = default;
    StreamState(const StreamState&) = delete;
    StreamState& operator=(const StreamState&) = delete;
    ~StreamState() {
        if (handle)
            BCryptDestroyKey(handle);
    }
};

BCRYPT_KEY_HANDLE StreamKey(StreamState& state, const std::array<std::uint8_t, 16>& key) {
    Providers& p = TheProviders();
    if (!p.ok)
        return nullptr;
    if (state.handle && state.key == key)
        return state.handle;
    if (state.handle)
        BCryptDestroyKey(state.handle);
    state.handle = nullptr;
    if (!Ok(BCryptGenerateSymmetricKey(p.aes, &state.handle, nullptr, 0,
                                       const_cast<PUCHAR>(key.data()),
                                       static_cast<ULONG>(key.size()), 0))) {
        state.handle = nullptr;
        return nullptr;
    }
    state.key = key;
    return state.handle;
}

// Adds one to the 16-byte counter block read as a big-endian number.
void Increment(std::uint8_t* counter) {
    for (int i = 15; i >= 0; --i)
        if (++counter[i] != 0)
            break;
}

} // namespace

bool NewProbeSecret(ProbeSecret& secret) {
    auto fill = [](std::uint8_t* data, std::size_t n) {
        return Ok(
            BCryptGenRandom(nullptr, data, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    };
    // Without the primitives no block could be sealed: no secret, so no probe runs.
    return TheProviders().ok && fill(secret.runId.data(), secret.runId.size()) &&
           fill(secret.streamKey.data(), secret.streamKey.size()) &&
           fill(secret.tagKey.data(), secret.tagKey.size()) &&
           fill(secret.positionKey.data(), secret.positionKey.size());
}

void KeyedStream(const ProbeSecret& secret, std::uint64_t address, std::uint64_t sequence,
                 std::uint8_t* out, std::size_t n) {
    std::memset(out, 0, n);
    thread_local StreamState state;
    const BCRYPT_KEY_HANDLE key = StreamKey(state, secret.streamKey);
    if (!key)
        return;
    // The counter blocks, address and sequence first, counted up as one big-endian number,
    // are encrypted in one call; the stream is their ciphertext. An ECB key holds no chaining
    // state between calls, so the key object serves every block.
    const std::size_t blocks = (n + 15) / 16;
    std::uint8_t counter[16];
    StoreLe64(counter, address);
    StoreLe64(counter + 8, sequence);
    thread_local std::uint8_t counters[4096 + 16];
    thread_local std::uint8_t stream[4096 + 16];
    std::size_t done = 0;
    while (done < blocks) {
        const std::size_t now = std::min<std::size_t>(blocks - done, sizeof counters / 16);
        for (std::size_t i = 0; i < now; ++i) {
            std::memcpy(counters + 16 * i, counter, 16);
            Increment(counter);
        }
        ULONG got = 0;
        if (!Ok(BCryptEncrypt(key, counters, static_cast<ULONG>(16 * now), nullptr, nullptr, 0,
                              stream, static_cast<ULONG>(16 * now), &got, 0)))
            break;
        const std::size_t bytes = std::min(n - 16 * done, 16 * now);
        std::memcpy(out + 16 * done, stream, bytes);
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
