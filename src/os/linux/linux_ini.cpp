#include <ini.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "os/ini.h"

namespace corvane::os {
namespace {

// The distribution's libinih hands no line number to the handler, so the reader counts the
// lines it gives the parser: the handler runs right after the line it reports was read.
struct Reader {
    std::FILE* file = nullptr;
    int line = 0;
    IniDocument* doc = nullptr;
    int tooLong = 0; // the first line longer than the parser's buffer
};

// The parser's line buffer (INI_MAX_LINE of the distribution's build): a longer line would be
// handed over in pieces, and each piece parsed as a line of its own.
constexpr int kMaxLine = INI_MAX_LINE;

// The name of a section line ("[name]" with blanks around), as the parser takes it.
std::optional<std::string> SectionLine(const char* text) {
    std::string_view line(text);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] != '[')
        return std::nullopt;
    const std::size_t end = line.find(']', start);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view name = line.substr(start + 1, end - start - 1);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    return std::string(name);
}

char* ReadLine(char* str, int num, void* stream) {
    auto& reader = *static_cast<Reader*>(stream);
    char* got = std::fgets(str, num, reader.file);
    if (got == nullptr)
        return nullptr;
    ++reader.line;
    // A piece that fills the buffer without its line end is a line too long to parse whole:
    // the rest of a comment would become a key. The stream ends there, and the file is refused.
    const std::string_view piece(got);
    if (piece.empty() || piece.back() != '\n') {
        const int next = std::fgetc(reader.file);
        if (next != EOF) {
            reader.tooLong = reader.line;
            return nullptr;
        }
    }
    if (auto name = SectionLine(got))
        reader.doc->headers.push_back(IniSection{std::move(*name), reader.line});
    return got;
}

int OnEntry(void* user, const char* section, const char* name, const char* value) {
    auto& reader = *static_cast<Reader*>(user);
    IniDocument& doc = *reader.doc;
    const std::string s = section != nullptr ? section : "";
    bool known = false;
    for (const auto& k : doc.sections)
        known = known || k == s;
    if (!known && !s.empty())
        doc.sections.push_back(s);
    if (name != nullptr)
        doc.entries.push_back(IniEntry{s, name, value != nullptr ? value : "", reader.line});
    return 1;
}

} // namespace

IniParseResult ReadIniFile(const std::string& path) {
    IniParseResult result;
    Reader reader;
    reader.doc = &result.document;
    reader.file = std::fopen(path.c_str(), "r");
    if (reader.file == nullptr)
        return result;
    const int rc = ini_parse_stream(ReadLine, &reader, OnEntry, &reader);
    std::fclose(reader.file);
    result.ok = rc == 0 && reader.tooLong == 0;
    result.errorLine = rc > 0 ? rc : reader.tooLong;
    if (rc <= 0 && reader.tooLong != 0)
        result.error = "line longer than " + std::to_string(kMaxLine - 2) + " characters";
    return result;
}

} // namespace corvane::os
