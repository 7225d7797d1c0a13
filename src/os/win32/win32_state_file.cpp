/*
 * Keeps small state files in a per-user folder, LOCALAPPDATA\corvane, or corvane under the temp
 * folder when that variable is unset or empty. SaveStateFile writes the text to the path plus
 * ".new" and then renames that over the target, so a failed write leaves the previous file as it
 * was. Loading gives nothing when the file cannot be opened, and removing ignores errors.
 */
#include "os/state_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace corvane::os {
namespace {

namespace fs = std::filesystem;

fs::path StateFolder() {
    if (const char* local = std::getenv("LOCALAPPDATA"); local != nullptr && *local != '\0')
        return fs::path(local) / "corvane";
    // fs::temp_directory_path throws when it cannot find a temp folder, since no error_code is
    // passed here.
    return fs::temp_directory_path() / "corvane";
}

bool WriteWhole(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

} // namespace

std::string StateFilePath(const std::string& fileName) {
    return (StateFolder() / fileName).string();
}

bool SaveStateFile(const std::string& path, const std::string& text, std::string& why) {
    const fs::path target(path);
    std::error_code ec;
    const fs::path folders = target.parent_path();
    fs::create_directories(folders, ec);
    if (ec) {
        why = "cannot create " + folders.string() + ": " + ec.message();
        return false;
    }
    fs::path temporary = target;
    temporary += ".new";
    // A stale ".new" from an earlier attempt is removed first so the write starts from an empty
    // file.
    fs::remove(temporary, ec);
    if (!WriteWhole(temporary, text)) {
        why = "cannot write " + temporary.string();
        fs::remove(temporary, ec);
        return false;
    }
    // rename replaces an existing target, so the new text appears in one step.
    fs::rename(temporary, target, ec);
    if (ec) {
        why = "cannot replace " + path + ": " + ec.message();
        return false;
    }
    return true;
}

std::optional<std::string> LoadStateFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void RemoveStateFile(const std::string& path) {
    // A bare file name has no folder part and is never removed.
    if (!fs::path(path).has_parent_path())
        return; // no state folder: nothing of a file of that name is ours
    std::error_code ec;
    fs::remove(path, ec);
}

} // namespace corvane::os
