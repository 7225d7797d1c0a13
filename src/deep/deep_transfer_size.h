#pragma once
#include <cstdint>
#include <vector>

namespace corvane::deep {

// Chooses the size of the write pass's transfers by timing the pass in its first seconds: each
// candidate size (1, 2, 4 and 8 MiB) writes in turn until it has taken long enough to time,
// and the smallest size within 2% of the fastest wins. Smaller transfers keep the samples and
// a stop prompt; larger ones reach the device's speed on drives that need them, and spread
// what each transfer costs besides the device's time over more bytes.
class TransferSizer {
public:
    static constexpr std::uint32_t kMinBytes = 1u << 20;
    static constexpr std::uint32_t kMaxBytes = 8u << 20;

    // The size of the next transfer (each stays aligned to its own size).
    std::uint32_t Next() const;
    // A transfer of bytes took seconds, with the work around it.
    void Took(std::uint32_t bytes, double seconds);
    bool Chosen() const { return chosen_ != 0; }

private:
    struct Sample {
        std::uint64_t bytes = 0;
        double seconds = 0;
    };
    void Choose();

    std::vector<Sample> samples_{Sample{}}; // one per candidate measured so far
    std::uint32_t candidate_ = kMinBytes;
    std::uint32_t chosen_ = 0;
};

} // namespace corvane::deep
