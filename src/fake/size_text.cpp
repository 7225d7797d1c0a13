/*
 * Parses a size such as "7.5GB" or "512 KiB" into bytes. The digits before the point build whole
 * with overflow checks, and those after the point build fraction over scale. The unit suffix is
 * matched without regard to case against a table of decimal and binary units. The result is whole
 * times factor plus the fraction's share, which must come out a whole number. SizeSyntax decides
 * whether a fraction and blanks before the unit are accepted, and on failure error quotes the text
 * while bytes is left unchanged.
 */
#include "fake/size_text.h"

#include <array>
#include <cctype>

namespace corvane::fake {
namespace {

struct Unit {
    std::string_view name;
    std::uint64_t factor;
};

constexpr std::uint64_t kKi = 1024;
// The empty name makes a bare number a count of bytes.
constexpr std::array<Unit, 10> kUnits{{
    {"", 1},
    {"b", 1},
    {"kb", 1000ULL},
    {"mb", 1000ULL * 1000},
    {"gb", 1000ULL * 1000 * 1000},
    {"tb", 1000ULL * 1000 * 1000 * 1000},
    {"kib", kKi},
    {"mib", kKi* kKi},
    {"gib", kKi* kKi* kKi},
    {"tib", kKi* kKi* kKi* kKi},
}};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool ParseSize(std::string_view text, std::uint64_t& bytes, std::string& error, SizeSyntax syntax) {
    const std::string quoted = "'" + std::string(text) + "'";
    std::size_t i = 0;
    std::uint64_t whole = 0;
    std::size_t wholeDigits = 0;
    // Both steps are checked, so 18446744073709551616, one past the largest 64-bit value, is
    // rejected rather than wrapped.
    for (; i < text.size() && Digit(text[i]); ++i, ++wholeDigits) {
        if (__builtin_mul_overflow(whole, 10U, &whole) ||
            __builtin_add_overflow(whole, static_cast<unsigned>(text[i] - '0'), &whole)) {
            error = "size " + quoted + " is too large";
            return false;
        }
    }
    // The fraction is kept as numerator / 10^digits so that "7.5GB" stays exact.
    std::uint64_t fraction = 0;
    std::uint64_t scale = 1;
    std::size_t fractionDigits = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && Digit(text[i]); ++i, ++fractionDigits) {
            // At most 18 decimals keep scale, up to 10^18, inside 64 bits.
            if (fractionDigits >= 18) {
                error = "size " + quoted + " has too many decimals";
                return false;
            }
            fraction = fraction * 10 + static_cast<unsigned>(text[i] - '0');
            scale *= 10;
        }
        // A point is an error when the syntax takes no fractions, even with no digits after it.
        if (!syntax.fraction) {
            error = "size " + quoted + " is not a whole number";
            return false;
        }
        if (fractionDigits == 0) {
            error = "size " + quoted + " needs digits after the point";
            return false;
        }
    }
    // This is checked after the fraction, so ".5" is refused for lacking a whole part.
    if (wholeDigits == 0) {
        error = "size " + quoted + " does not start with a number";
        return false;
    }
    if (syntax.blankBeforeUnit)
        while (i < text.size() && text[i] == ' ')
            ++i;
    const std::string unit = Lower(text.substr(i));
    const Unit* found = nullptr;
    for (const Unit& u : kUnits)
        if (u.name == unit)
            found = &u;
    if (found == nullptr) {
        // The suggested units repeat the letter as typed, so "4g" suggests gB and giB.
        if (unit == "k" || unit == "m" || unit == "g" || unit == "t")
            error = "size " + quoted + " has an ambiguous unit: write " + std::string(1, text[i]) +
                    "B for powers of 1000 or " + std::string(1, text[i]) + "iB for powers of 1024";
        else
            error = "size " + quoted + " has an unknown unit (use B, KB, MB, GB, TB, KiB, MiB, " +
                    "GiB or TiB)";
        return false;
    }
    std::uint64_t value = 0;
    std::uint64_t part = 0;
    // For "7.5GB", whole 7 times 10^9 gives 7000000000, and fraction 5 times 10^9 gives
    // 5000000000. Divided by scale 10, the fraction adds 500000000, for 7500000000 bytes.
    if (__builtin_mul_overflow(whole, found->factor, &value) ||
        __builtin_mul_overflow(fraction, found->factor, &part) ||
        __builtin_add_overflow(value, part / scale, &value)) {
        error = "size " + quoted + " is too large";
        return false;
    }
    // "1.5B" leaves part 5 over scale 10, which has a remainder, so it is refused rather than
    // rounded.
    if (part % scale != 0) {
        error = "size " + quoted + " is not a whole number of bytes";
        return false;
    }
    bytes = value;
    return true;
}

} // namespace corvane::fake
