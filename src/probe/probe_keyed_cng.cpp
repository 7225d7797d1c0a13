// The probe's keyed primitives on Windows, from the system's own cryptography (CNG): AES-128 in
// counter mode, HMAC-SHA-256 and the system's random source. The stream and the tags are the
// same bytes as those of the other builds for the same secret.
//
// CNG has no counter mode. The stream is the encryption of the counter blocks in ECB mode, or,
// where that is slower, mostly from GCM: GCM's ciphertext of zeros under the nonce N is the
// encryption of the counter blocks N|2, N|3, ... (the last four bytes counting up), which are
// the stream's own blocks whenever its counter's last four bytes start at 0, 1 or 2 (every
// sequence below 2^32); the blocks before N|2 come from ECB. Some systems make ECB far slower
// than the cipher itself (under Wine an ECB call costs about the same for every 16-byte block
// as a CBC call for 4 KiB, and GCM is seven to twenty-five times faster); which way is faster
// is measured once a process.
#include "probe/probe_keyed.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "base/byte_order.h"

namespace corvane::probe {
namespace {

bool Ok(NTSTATUS status) {
    return status >= 0;
}

bool SetChainingMode(BCRYPT_ALG_HANDLE alg, const wchar_t* mode, std::size_t bytes) {
    return Ok(BCryptSetProperty(alg, BCRYPT_CHAINING_MODE,
                                reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(mode)),
                                static_cast<ULONG>(bytes), 0));
}

// The algorithm providers, opened once for the process (they are safe to share by threads).
struct Providers {
    BCRYPT_ALG_HANDLE aes = nullptr;
    BCRYPT_ALG_HANDLE hmac = nullptr;
    // AES in GCM mode; null where the system has none, and the stream is ECB's alone.
    BCRYPT_ALG_HANDLE gcm = nullptr;
    bool ok = false;

    Providers() {
        ok = Ok(BCryptOpenAlgorithmProvider(&aes, BCRYPT_AES_ALGORITHM, nullptr, 0)) &&
             SetChainingMode(aes, BCRYPT_CHAIN_MODE_ECB, sizeof(BCRYPT_CHAIN_MODE_ECB)) &&
             Ok(BCryptOpenAlgorithmProvider(&hmac, BCRYPT_SHA256_ALGORITHM, nullptr,
                                            BCRYPT_ALG_HANDLE_HMAC_FLAG));
        if (Ok(BCryptOpenAlgorithmProvider(&gcm, BCRYPT_AES_ALGORITHM, nullptr, 0)) &&
            !SetChainingMode(gcm, BCRYPT_CHAIN_MODE_GCM, sizeof(BCRYPT_CHAIN_MODE_GCM))) {
            BCryptCloseAlgorithmProvider(gcm, 0);
            gcm = nullptr;
        }
    }
    ~Providers() {
        if (aes)
            BCryptCloseAlgorithmProvider(aes, 0);
        if (hmac)
            BCryptCloseAlgorithmProvider(hmac, 0);
        if (gcm)
            BCryptCloseAlgorithmProvider(gcm, 0);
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

// The AES key objects of a thread's last stream key, for ECB and for GCM: their schedules are
// made once, not per block.
struct StreamState {
    std::array<std::uint8_t, 16> key{};
    BCRYPT_KEY_HANDLE ecb = nullptr;
    BCRYPT_KEY_HANDLE gcm = nullptr; // null: the stream is ECB's alone
    StreamState() = default;
    StreamState(const StreamState&) = delete;
    StreamState& operator=(const StreamState&) = delete;
    ~StreamState() { Drop(); }
    void Drop() {
        if (ecb)
            BCryptDestroyKey(ecb);
        if (gcm)
            BCryptDestroyKey(gcm);
        ecb = gcm = nullptr;
    }
};

BCRYPT_KEY_HANDLE NewKey(BCRYPT_ALG_HANDLE alg, const std::array<std::uint8_t, 16>& key) {
    BCRYPT_KEY_HANDLE handle = nullptr;
    if (!alg ||
        !Ok(BCryptGenerateSymmetricKey(alg, &handle, nullptr, 0, const_cast<PUCHAR>(key.data()),
                                       static_cast<ULONG>(key.size()), 0)))
        return nullptr;
    return handle;
}

// The state's keys for key; false when no ECB key could be made.
bool StreamKeys(StreamState& state, const std::array<std::uint8_t, 16>& key) {
    Providers& p = TheProviders();
    if (!p.ok)
        return false;
    if (state.ecb && state.key == key)
        return true;
    state.Drop();
    state.ecb = NewKey(p.aes, key);
    if (!state.ecb)
        return false;
    state.gcm = NewKey(p.gcm, key);
    state.key = key;
    return true;
}

// Adds one to the 16-byte counter block read as a big-endian number.
void Increment(std::uint8_t* counter) {
    for (int i = 15; i >= 0; --i)
        if (++counter[i] != 0)
            break;
}

// The most bytes a stream is made of in one call; longer streams come in pieces.
constexpr std::size_t kChunkBytes = 4096;

// The stream's first count blocks from counter (its first counter block), encrypted in ECB
// mode, to out, of at most n bytes; false on a failure.
bool EcbBlocks(BCRYPT_KEY_HANDLE key, const std::uint8_t* counter, std::size_t count,
               std::uint8_t* out, std::size_t n) {
    std::uint8_t next[16];
    std::memcpy(next, counter, 16);
    thread_local std::uint8_t counters[kChunkBytes];
    thread_local std::uint8_t stream[kChunkBytes];
    std::size_t done = 0;
    while (done < count) {
        const std::size_t now = std::min<std::size_t>(count - done, sizeof counters / 16);
        for (std::size_t i = 0; i < now; ++i) {
            std::memcpy(counters + 16 * i, next, 16);
            Increment(next);
        }
        ULONG got = 0;
        if (!Ok(BCryptEncrypt(key, counters, static_cast<ULONG>(16 * now), nullptr, nullptr, 0,
                              stream, static_cast<ULONG>(16 * now), &got, 0)))
            return false;
        const std::size_t at = 16 * done;
        std::memcpy(out + at, stream, std::min(n - at, 16 * now));
        done += now;
    }
    return true;
}

// The stream from GCM where it can come from there: the blocks from the counter whose last four
// bytes are 2, when the stream's counter starts at 0, 1 or 2 there and its blocks fit in one
// call; the blocks before those from ECB. False when the stream is not made this way, or a call
// failed.
bool GcmStream(const StreamState& state, const std::uint8_t* counter, std::uint8_t* out,
               std::size_t n) {
    const std::size_t blocks = (n + 15) / 16;
    const std::uint32_t start = LoadBe32(counter + 12);
    if (!state.gcm || start > 2 || blocks * 16 > kChunkBytes)
        return false;
    const std::size_t head = std::min<std::size_t>(2 - start, blocks);
    if (head > 0 && !EcbBlocks(state.ecb, counter, head, out, n))
        return false;
    if (head == blocks)
        return true;
    static const std::array<std::uint8_t, kChunkBytes> zeros{};
    thread_local std::uint8_t stream[kChunkBytes];
    std::uint8_t nonce[12];
    std::memcpy(nonce, counter, sizeof nonce);
    std::uint8_t tag[16];
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = nonce;
    info.cbNonce = sizeof nonce;
    info.pbTag = tag; // asked for by the call, and of no use here
    info.cbTag = sizeof tag;
    const ULONG bytes = static_cast<ULONG>(16 * (blocks - head));
    ULONG got = 0;
    if (!Ok(BCryptEncrypt(state.gcm, const_cast<PUCHAR>(zeros.data()), bytes, &info, nullptr, 0,
                          stream, bytes, &got, 0)))
        return false;
    std::memcpy(out + 16 * head, stream, n - 16 * head);
    return true;
}

// Whether GCM makes a block's stream faster than ECB on this system, and makes the same bytes:
// measured once, on a key of its own, by the best of a few rounds each way.
bool GcmIsFaster() {
    static const bool faster = [] {
        StreamState state;
        if (!StreamKeys(state, std::array<std::uint8_t, 16>{}) || !state.gcm)
            return false;
        std::uint8_t counter[16] = {};
        constexpr std::size_t kBody = 4032;
        std::array<std::uint8_t, kBody> viaEcb{};
        std::array<std::uint8_t, kBody> viaGcm{};
        using Clock = std::chrono::steady_clock;
        Clock::duration ecb = Clock::duration::max();
        Clock::duration gcm = Clock::duration::max();
        for (int round = 0; round < 4; ++round) {
            auto t0 = Clock::now();
            if (!EcbBlocks(state.ecb, counter, (kBody + 15) / 16, viaEcb.data(), kBody))
                return false;
            auto t1 = Clock::now();
            if (!GcmStream(state, counter, viaGcm.data(), kBody))
                return false;
            auto t2 = Clock::now();
            ecb = std::min(ecb, t1 - t0);
            gcm = std::min(gcm, t2 - t1);
            if (viaEcb != viaGcm)
                return false;
        }
        return gcm < ecb;
    }();
    return faster;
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
    if (!StreamKeys(state, secret.streamKey))
        return;
    // The counter blocks, address and sequence first, counted up as one big-endian number.
    std::uint8_t counter[16];
    StoreLe64(counter, address);
    StoreLe64(counter + 8, sequence);
    if (GcmIsFaster() && GcmStream(state, counter, out, n))
        return;
    if (!EcbBlocks(state.ecb, counter, (n + 15) / 16, out, n))
        std::memset(out, 0, n);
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
