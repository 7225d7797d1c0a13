#pragma once
#include <cstring>

#include "deep/deep_blocks.h"

namespace corvane::testing {

// A stand-in for the keyed blocks where a case moves tens of gigabytes through the simulated
// bay: every block of the run is one 4-byte group repeated, which the bay keeps in four bytes
// an extent and fills and checks at memory speed. It tells whether a block holds what the run
// wrote (blank, stale and garbage reads are not the group), never which address a block came
// from: cases that need aliases told apart use the keyed blocks.
class PatternDeepBlocks : public deep::IDeepBlocks {
public:
    explicit PatternDeepBlocks(std::uint32_t group = 0x5A3C96E1u) : group_(group) {}

    void Seal(std::uint64_t, std::uint8_t* out) const override {
        std::memcpy(out, &group_, 4);
        for (std::size_t done = 4; done < deep::kDeepBlockBytes; done *= 2)
            std::memcpy(out + done, out, done);
    }
    std::optional<probe::OpenedBlock> Open(const std::uint8_t* data,
                                           std::uint64_t address) const override {
        if (std::memcmp(data, &group_, 4) != 0 ||
            std::memcmp(data, data + 4, deep::kDeepBlockBytes - 4) != 0)
            return std::nullopt;
        return probe::OpenedBlock{address, address};
    }
    std::uint64_t SampleNumber(std::uint64_t index) const override {
        std::uint64_t x = index + 0x9E3779B97F4A7C15ULL;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
        return x ^ (x >> 31);
    }

private:
    std::uint32_t group_;
};

} // namespace corvane::testing
