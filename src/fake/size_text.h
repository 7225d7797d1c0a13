#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::fake {

// What a size text may hold besides a number and a unit.
struct SizeSyntax {
    // A blank between the number and its unit ("16 GB"), as a hand-written file has it.
    bool blankBeforeUnit = false;
    // A decimal fraction, when the result is a whole number of bytes ("7.5GB").
    bool fraction = true;
};

// A command line's sizes: no blank (one argument is one word), fractions allowed.
inline constexpr SizeSyntax kCommandLineSize{};
// A bay file's sizes and the terminal's: a blank before the unit allowed, whole numbers only.
inline constexpr SizeSyntax kWholeSize{true, false};

// Reads a byte count as a user writes it: plain bytes ("4096", "512B"), powers of 1000 ("16GB",
// "500MB") or powers of 1024 ("8GiB", "512KiB"), with what `syntax` allows besides. Units are
// case-insensitive except that binary units need the "i", and a bare "G" is refused as
// ambiguous. Returns false with a reason in `error` otherwise, leaving `bytes` alone.
bool ParseSize(std::string_view text, std::uint64_t& bytes, std::string& error,
               SizeSyntax syntax = kCommandLineSize);

} // namespace corvane::fake
