#pragma once
// How much of an exhaustive suite a build runs. The native build of the host runs every case.
// The sanitizer builds, where each case costs five to fifteen times as much, and the Windows
// builds, which run under an emulator, run a drawn sample of the same cases: the seed is printed
// so that a sample that fails can be run again, and CORVANE_WHOLE_SUITES=1 runs every case in
// any build. The cases that a sample leaves out run the same portable code as those it keeps.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "support/sanitizers.h"

namespace corvane::testing {

#if defined(_WIN32)
inline constexpr bool kSampledBuild = true;
#else
inline constexpr bool kSampledBuild = kThreadSanitizer || kAddressSanitizer;
#endif

// Whether this run takes every case of the exhaustive suites.
inline bool RunWholeSuites() {
    const char* whole = std::getenv("CORVANE_WHOLE_SUITES");
    return !kSampledBuild || (whole != nullptr && std::string(whole) == "1");
}

// The seed of a drawn set of cases: `fixed` unless the variable names another, or "random" for a
// new one. Printed with the line that draws the same cases again.
inline std::uint64_t DrawSeed(const char* variable, std::uint64_t fixed) {
    std::uint64_t seed = fixed;
    if (const char* chosen = std::getenv(variable))
        seed = std::string(chosen) == "random" ? std::random_device{}()
                                               : std::strtoull(chosen, nullptr, 10);
    std::printf("  seed %" PRIu64 " (%s=%" PRIu64 " draws these cases again)\n", seed, variable,
                seed);
    return seed;
}

} // namespace corvane::testing
