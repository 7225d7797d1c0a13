/*
 * Turns the kernel's mount table and swap list, given as whole text, into records: ForEachLine
 * cuts the text into lines, Fields cuts each line at blanks, and UnescapeMountField turns the
 * kernel's octal escapes back into bytes. ReadWholeFile supplies the text, and the parsers skip
 * any line they cannot read rather than fail.
 */
#include "os/linux/linux_mounts.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace corvane::os::linux_os {
namespace {

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// Splits a line at blanks; the kernel escapes the blanks inside a field.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            ++at;
        // Runs of blanks make no empty fields, and a line of only blanks gives none.
        if (at > start)
            fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

// Each side must be read whole: "8:1" gives 8 and 1, while "8:", ":1" or "8:1x" is refused, as is
// a number too large for unsigned.
bool ParseDevNumber(std::string_view text, unsigned& major, unsigned& minor) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const char* end = text.data() + text.size();
    const auto first = std::from_chars(text.data(), text.data() + colon, major);
    const auto second = std::from_chars(text.data() + colon + 1, end, minor);
    return first.ec == std::errc{} && first.ptr == text.data() + colon &&
           second.ec == std::errc{} && second.ptr == end;
}

template <typename Each> void ForEachLine(std::string_view text, Each each) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        each(text.substr(at, end - at));
        // A final line end leaves no empty last line, but two line ends in a row give an empty
        // one, which both parsers skip.
        at = end + 1;
    }
}

} // namespace

std::string UnescapeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The kernel writes a byte as three octal digits, \000 to \377; anything else (a cut
        // escape, or \400 and up, which would wrap round to another byte) stays as written.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            // Three octal digits make one byte: "\040" gives 0*64 + 4*8 + 0 = 32, a space.
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    ForEachLine(text, [&](std::string_view line) {
        // id parent major:minor root mount-point options [optional...] - type source super
        const auto fields = Fields(line);
        // The first six fields are fixed, so the search for the lone "-" starts after them; the
        // optional fields before it vary in number.
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-")
            ++dash;
        // A line needs the type and the source after the dash, or it is dropped.
        if (dash + 2 >= fields.size())
            return;
        MountEntry entry;
        if (!ParseDevNumber(fields[2], entry.major, entry.minor))
            return;
        entry.root = UnescapeMountField(fields[3]);
        entry.mountPoint = UnescapeMountField(fields[4]);
        entry.fsType = UnescapeMountField(fields[dash + 1]);
        entry.source = UnescapeMountField(fields[dash + 2]);
        mounts.push_back(std::move(entry));
    });
    return mounts;
}

std::vector<std::string> ParseSwaps(std::string_view text) {
    std::vector<std::string> swaps;
    bool header = true;
    ForEachLine(text, [&](std::string_view line) {
        // The first line is taken as the column header, whatever it holds.
        if (header) {
            header = false;
            return;
        }
        const auto fields = Fields(line);
        if (!fields.empty())
            swaps.push_back(UnescapeMountField(fields[0]));
    });
    return swaps;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file gives the same empty text as an empty one.
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace corvane::os::linux_os
