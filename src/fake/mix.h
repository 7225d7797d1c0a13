#pragma once
#include <cstdint>

namespace corvane::fake {

// A 64-bit mix of x (splitmix64's finaliser): neighbouring inputs give unrelated outputs, so
// the bytes a fake holds where nothing was written look like old data and never like a stamp.
constexpr std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

} // namespace corvane::fake
