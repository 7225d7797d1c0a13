#include "os/sim/sim_bay_file.h"

#include <cstdio>
#include <fstream>
#include <map>

#include "os/sim/sim_bay_keys.h"

namespace corvane::os::sim {
namespace {

bool IsDeviceNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// A section names a drive: a letter and a colon (E:), or a device name such as sdb or loop3.
bool IsDriveName(const std::string& name) {
    if (IsDriveLetterName(name))
        return name.size() == 2;
    // A lone letter is a drive letter that lost its colon.
    if (name.empty() || (name.size() == 1 && !(name[0] >= '0' && name[0] <= '9')))
        return false;
    for (char c : name) {
        if (!IsDeviceNameChar(c))
            return false;
    }
    return true;
}

std::string At(const std::string& path, int line) {
    return line > 0 ? path + ":" + std::to_string(line) + ": " : path + ": ";
}

BayDrives Failure(std::string error) {
    return BayDrives{std::nullopt, std::move(error)};
}

struct DriveSection {
    SimDriveConfig config;
    std::map<std::string, int> lines; // key -> line
};

// Why the file at path is no bay file before it is parsed (it cannot be read, or it is not
// text), or nothing. A NUL or another control byte means the file is something else, which the
// INI reader would take for an empty bay (it stops each line at a NUL).
std::optional<std::string> NotText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return At(path, 0) + "cannot read the bay file";
    int line = 1;
    for (char c; in.get(c);) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n')
            ++line;
        else if ((byte < 0x20 && byte != '\t' && byte != '\r') || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", byte);
            return At(path, line) + "not a text file (byte " + hex + ")";
        }
    }
    if (in.bad())
        return At(path, 0) + "cannot read the bay file";
    return std::nullopt;
}

} // namespace

BayDrives ParseBayDrives(const std::string& path, const IniParseResult& ini) {
    if (!ini.ok) {
        if (ini.errorLine > 0)
            return Failure(At(path, ini.errorLine) +
                           (ini.error.empty() ? std::string("syntax error") : ini.error));
        return Failure(At(path, 0) + "cannot read the bay file");
    }
    // A drive is described once: a second section of its name is refused even where the
    // reader would merge it into the first (right after it, or without keys).
    std::map<std::string, int> headerLines; // bay name -> line of its first section
    for (const IniSection& header : ini.document.headers) {
        if (!IsDriveName(header.name))
            continue; // refused below, with its first key, or harmless when it has none
        if (!headerLines.emplace(BayDriveName(header.name), header.line).second)
            return Failure(At(path, header.line) + "drive [" + header.name +
                           "] is described twice");
    }
    std::vector<DriveSection> drives;
    std::map<std::string, std::size_t> byName; // bay name -> index in drives
    std::string previous;
    bool first = true;
    for (const IniEntry& entry : ini.document.entries) {
        const std::string where = At(path, entry.line);
        if (entry.section.empty())
            return Failure(where + "key '" + entry.key + "' is outside a drive section");
        const std::string name = BayDriveName(entry.section);
        const bool opensSection = first || entry.section != previous;
        first = false;
        previous = entry.section;
        if (opensSection) {
            if (!IsDriveName(entry.section))
                return Failure(where + "[" + entry.section +
                               "] is not a drive name (a letter and a colon such as E:, or a "
                               "device name such as sdb)");
            if (byName.count(name) != 0)
                return Failure(where + "drive [" + entry.section + "] is described twice");
            byName[name] = drives.size();
            drives.push_back(DriveSection{});
            drives.back().config.name = name;
        }
        DriveSection& drive = drives[byName[name]];
        const BayKey* key = FindBayKey(entry.key);
        if (key == nullptr)
            return Failure(where + "key '" + entry.key +
                           "' is not a bay key (keys: " + BayKeyNames() + ")");
        if (!drive.lines.emplace(key->name, entry.line).second)
            return Failure(where + "key '" + std::string(key->name) + "' is given twice for [" +
                           entry.section + "]");
        const std::string reason = key->read(entry.value, drive.config);
        if (!reason.empty())
            return Failure(where + "key '" + std::string(key->name) + "': " + reason);
    }
    std::vector<SimDriveConfig> configs;
    for (DriveSection& drive : drives) {
        if (const std::optional<BayKeyError> broken = CheckBayDrive(drive.config, drive.lines))
            return Failure(At(path, drive.lines[broken->key]) + "key '" + broken->key +
                           "': " + broken->reason);
        configs.push_back(std::move(drive.config));
    }
    return BayDrives{std::move(configs), {}};
}

BayLoad ParseBayDocument(const std::string& path, const IniParseResult& ini) {
    BayDrives read = ParseBayDrives(path, ini);
    if (!read.drives)
        return BayLoad{nullptr, std::move(read.error)};
    return BayLoad{std::make_unique<SimDriveBay>(std::move(*read.drives)), {}};
}

BayLoad LoadBayFile(const std::string& path) {
    if (std::optional<std::string> refusal = NotText(path))
        return BayLoad{nullptr, std::move(*refusal)};
    BayLoad load = ParseBayDocument(path, ReadIniFile(path));
    if (load.bay)
        load.bay->SetSource([path]() -> std::optional<std::vector<SimDriveConfig>> {
            if (NotText(path))
                return std::nullopt; // as any file that no longer reads
            return ParseBayDrives(path, ReadIniFile(path)).drives;
        });
    return load;
}

} // namespace corvane::os::sim
