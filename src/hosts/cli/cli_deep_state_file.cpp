/*
 * Maps a drive name to its deep-run state file and passes saving, loading and removing through to
 * the platform's state-file functions unchanged.
 */
#include "hosts/cli/cli_deep_state_file.h"

#include "os/state_file.h"

namespace corvane::cli {
namespace {

// A drive name as a file name: "/dev/sdb" is "dev-sdb", "E:" is "E".
std::string FileName(const std::string& drive) {
    // Letters and digits are kept; each run of other characters becomes one '-', but never at the
    // start. For example, "/dev/sdb" becomes "dev-sdb".
    std::string name;
    for (char c : drive) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain)
            name += c;
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    // A trailing separator is dropped, so "E:" gives "E".
    while (!name.empty() && name.back() == '-')
        name.pop_back();
    // A name with no letter or digit gives "deep-drive.state".
    return "deep-" + (name.empty() ? std::string("drive") : name) + ".state";
}

} // namespace

std::string DeepStatePath(const std::string& drive) {
    return os::StateFilePath(FileName(drive));
}

bool SaveDeepState(const std::string& path, const std::string& text, std::string& why) {
    return os::SaveStateFile(path, text, why);
}

std::optional<std::string> LoadDeepState(const std::string& path) {
    return os::LoadStateFile(path);
}

void RemoveDeepState(const std::string& path) {
    os::RemoveStateFile(path);
}

} // namespace corvane::cli
