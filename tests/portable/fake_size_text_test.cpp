/*
 * Tests ParseSize on texts it must accept and texts it must refuse. KB, MB, GB and TB count in
 * powers of 1000, KiB to TiB in powers of 1024, case aside. A fraction passes only when the bytes
 * come out whole: 1.5KiB is 1.5 × 1024 = 1536. A refusal returns false, names its reason in the
 * error and leaves the output untouched.
 */
#include <gtest/gtest.h>

#include "fake/size_text.h"

namespace corvane::fake {
namespace {

TEST(ParseSize, AcceptsBytesDecimalAndBinaryUnits) {
    const struct {
        const char* text;
        std::uint64_t bytes;
    } cases[] = {
        {"4096", 4096},
        {"0", 0},
        {"512B", 512},
        {"16GB", 16'000'000'000ULL},
        {"16gb", 16'000'000'000ULL},
        {"500MB", 500'000'000ULL},
        {"2TB", 2'000'000'000'000ULL},
        {"3KB", 3000},
        {"8GiB", 8ULL << 30},
        {"1gib", 1ULL << 30},
        {"512KiB", 512ULL << 10},
        {"32MiB", 32ULL << 20},
        {"1TiB", 1ULL << 40},
        {"7.5GB", 7'500'000'000ULL},
        {"1.5KiB", 1536},
    };
    for (const auto& c : cases) {
        // Starting at 1 lets the "0" case prove the result was written.
        std::uint64_t bytes = 1;
        std::string error;
        EXPECT_TRUE(ParseSize(c.text, bytes, error)) << c.text << ": " << error;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

// 18446744073709551616 is 2^64, and 16777216TiB is 2^24 × 2^40, so both pass the uint64_t range.
// 20000000TB is 2 × 10^19, which is also past the limit of about 1.8 × 10^19.
TEST(ParseSize, RefusesWhatIsNotAByteCount) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "does not start with a number"},
        {"GB", "does not start with a number"},
        {"-1GB", "does not start with a number"},
        {"16G", "ambiguous"},
        {"16k", "ambiguous"},
        {"16XB", "unknown unit"},
        {"16 GB", "unknown unit"},
        {"1.GB", "digits after the point"},
        {"0.3B", "not a whole number of bytes"},
        {"1.0000001KiB", "not a whole number of bytes"},
        {"18446744073709551616", "too large"},
        {"16777216TiB", "too large"},
        {"20000000TB", "too large"},
    };
    for (const auto& c : cases) {
        // The value 7 shows that a refused text never writes the output.
        std::uint64_t bytes = 7;
        std::string error;
        EXPECT_FALSE(ParseSize(c.text, bytes, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
        EXPECT_EQ(bytes, 7U) << c.text;
    }
}

} // namespace
} // namespace corvane::fake
