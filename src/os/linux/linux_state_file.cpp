#include "os/state_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/linux/linux_no_follow.h"

namespace corvane::os {
namespace {

namespace fs = std::filesystem;

// Whether root alone controls base, or the nearest folder above it that exists (root makes the
// rest).
bool RootOnlyBase(fs::path base) {
    struct stat st {};
    while (base.has_relative_path() && ::lstat(base.c_str(), &st) != 0)
        base = base.parent_path();
    return os::linux_os::OnlyRootWrites(base.string());
}

// Root's state folder: $XDG_STATE_HOME/corvane when root alone controls that folder, else in
// root's home as the user database names it ($HOME, which sudo may leave at the user's home,
// is not used). Empty when there is none.
fs::path RootStateFolder() {
    if (const char* xdg = std::getenv("XDG_STATE_HOME");
        xdg != nullptr && *xdg == '/' && RootOnlyBase(xdg))
        return fs::path(xdg) / "corvane";
    const struct passwd* root = ::getpwuid(0);
    if (root == nullptr || root->pw_dir[0] != '/')
        return {};
    return fs::path(root->pw_dir) / ".local" / "state" / "corvane";
}

fs::path StateFolder() {
    if (::geteuid() == 0)
        return RootStateFolder();
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/')
        return fs::path(xdg) / "corvane";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return fs::path(home) / ".local" / "state" / "corvane";
    return fs::temp_directory_path() / "corvane";
}

// The folder of the state files, when only this user can change it: a real folder of mode 0700
// that the user owns (made so when missing), and for root one whose parents root alone can
// change too. A link or another user's folder in its place is refused, never followed or
// changed.
bool PrivateStateFolder(const fs::path& folder, std::string& why) {
    if (folder.empty() || !folder.has_parent_path()) {
        why = "there is no home folder for the state";
        return false;
    }
    if (::geteuid() == 0 && !os::linux_os::OnlyRootWrites(folder.parent_path().string())) {
        why = folder.parent_path().string() + " can be changed by others than root";
        return false;
    }
    return !os::linux_os::PrivateFolder(folder.parent_path().string(), folder.filename().string(),
                                        why)
                .empty();
}

// Created exclusively with its mode, never through a link: the keys are never readable by
// others, not even for a moment.
bool WriteWhole(const fs::path& path, const std::string& text) {
    const int fd = os::linux_os::CreateNewFile(path.string(), 0600);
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
}

} // namespace

std::string StateFilePath(const std::string& fileName) {
    return (StateFolder() / fileName).string();
}

bool SaveStateFile(const std::string& path, const std::string& text, std::string& why) {
    const fs::path target(path);
    std::error_code ec;
    // The state's own folder is made, private, by PrivateStateFolder; only those above it here.
    const fs::path folders = target.parent_path().parent_path();
    if (!target.has_parent_path()) {
        why = "there is no home folder for the state";
        return false;
    }
    fs::create_directories(folders, ec);
    if (ec) {
        why = "cannot create " + folders.string() + ": " + ec.message();
        return false;
    }
    if (!PrivateStateFolder(target.parent_path(), why))
        return false;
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

std::optional<std::string> LoadStateFile(const std::string& path) {
    // Keys from a folder or a file that someone else could have put there are not used.
    std::string why;
    struct stat st {};
    if (::lstat(fs::path(path).parent_path().c_str(), &st) != 0 ||
        !PrivateStateFolder(fs::path(path).parent_path(), why))
        return std::nullopt;
    const int fd = os::linux_os::OpenOwnRegularFile(path);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    return text;
}

void RemoveStateFile(const std::string& path) {
    if (!fs::path(path).has_parent_path())
        return; // no state folder: nothing of a file of that name is ours
    std::error_code ec;
    fs::remove(path, ec);
}

} // namespace corvane::os
