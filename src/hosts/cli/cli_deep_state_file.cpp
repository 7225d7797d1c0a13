#include "hosts/cli/cli_deep_state_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace corvane::cli {
namespace {

namespace fs = std::filesystem;

fs::path StateFolder() {
#ifdef _WIN32
    if (const char* local = std::getenv("LOCALAPPDATA"); local != nullptr && *local != '\0')
        return fs::path(local) / "corvane";
    return fs::temp_directory_path() / "corvane";
#else
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/')
        return fs::path(xdg) / "corvane";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return fs::path(home) / ".local" / "state" / "corvane";
    return fs::temp_directory_path() / "corvane";
#endif
}

// A drive name as a file name: "/dev/sdb" is "dev-sdb", "E:" is "E".
std::string FileName(const std::string& drive) {
    std::string name;
    for (char c : drive) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain)
            name += c;
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    while (!name.empty() && name.back() == '-')
        name.pop_back();
    return "deep-" + (name.empty() ? std::string("drive") : name) + ".state";
}

bool WriteWhole(const fs::path& path, const std::string& text) {
#ifdef _WIN32
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
#else
    // Created with its mode: the keys are never readable by others, not even for a moment.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
#endif
}

} // namespace

std::string DeepStatePath(const std::string& drive) {
    return (StateFolder() / FileName(drive)).string();
}

bool SaveDeepState(const std::string& path, const std::string& text, std::string& why) {
    const fs::path target(path);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        why = "cannot create " + target.parent_path().string() + ": " + ec.message();
        return false;
    }
#ifndef _WIN32
    fs::permissions(target.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
#endif
    fs::path temporary = target;
    temporary += ".new";
    fs::remove(temporary, ec);
    if (!WriteWhole(temporary, text)) {
        why = "cannot write " + temporary.string();
        fs::remove(temporary, ec);
        return false;
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        why = "cannot replace " + path + ": " + ec.message();
        return false;
    }
    return true;
}

std::optional<std::string> LoadDeepState(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void RemoveDeepState(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

} // namespace corvane::cli
