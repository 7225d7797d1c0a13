/*
 * Turns bay-file text into values: ParseBayNumber takes an optional 0x prefix to choose base 16,
 * then runs each character through DigitValue for that base. It rejects any bad digit, empty
 * digits or overflow with nullopt. LowerAscii lowers A to Z only.
 */
#include "os/sim/sim_bay_text.h"

#include <limits>

namespace corvane::os::sim {
namespace {

// 'a' in base 10 maps to 10, which is not below the base, so it gives -1 like any non-digit.
int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

} // namespace

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::optional<std::uint64_t> ParseBayNumber(std::string_view text) {
    int base = 10;
    // size() > 2 leaves a bare "0x" in base 10, where 'x' then fails as a digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (char c : text) {
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        const auto d = static_cast<std::uint64_t>(digit);
        // This tests value * base + d > kMax without forming the product, so the product never
        // wraps.
        if (value > (kMax - d) / static_cast<std::uint64_t>(base))
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + d;
    }
    return value;
}

} // namespace corvane::os::sim
