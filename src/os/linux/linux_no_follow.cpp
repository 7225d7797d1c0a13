/*
 * Opens, copies and checks files and folders with calls that refuse links: O_NOFOLLOW and O_EXCL
 * on opens, fstat or lstat on what was reached, and owner and mode tests on folders.
 * CopyFileNoFollow joins OpenOwnRegularFile for its source with CreateNewFile or an exclusive open
 * for its target, while OnlyRootWrites and PrivateFolder check folders before files go in them.
 * Failures come back as -1 or false with errno set, or as an empty path with a reason.
 */
#include "os/linux/linux_no_follow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvane::os::linux_os {
namespace {

constexpr unsigned kCopiedFileMode = 0644;

// Closes fd keeping the errno of what failed before.
void CloseKeepingErrno(int fd) {
    // close can change errno, so the caller still sees why the step before it failed.
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure, so the loop cannot spin forever.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A folder that only root can change: owned by root, and not writable by group or others
// unless sticky is allowed and set.
bool RootOnlyFolder(const struct stat& st, bool stickyWillDo) {
    if (!S_ISDIR(st.st_mode) || st.st_uid != 0)
        return false;
    // A root-owned /tmp of mode 1777 passes only with stickyWillDo, while a root-owned folder of
    // mode 0755 always passes.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    return stickyWillDo && (st.st_mode & S_ISVTX) != 0;
}

} // namespace

int CreateNewFile(const std::string& path, unsigned mode) {
    // The unlink removes a planted link itself, never what it points to; a link planted again
    // before the open makes the exclusive open fail rather than follow it.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
}

int OpenOwnRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        CloseKeepingErrno(fd);
        return -1;
    }
    // A link count other than one refuses a file that has a second name or none; EPERM is set
    // after the close so that close cannot overwrite it.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

bool CopyFileNoFollow(const std::string& from, const std::string& to, bool failIfExists) {
    const int in = OpenOwnRegularFile(from);
    if (in < 0)
        return false;
    // With failIfExists nothing is unlinked first, so an existing target makes the open fail with
    // EEXIST.
    const int out = failIfExists
                        ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 static_cast<mode_t>(kCopiedFileMode))
                        : CreateNewFile(to, kCopiedFileMode);
    if (out < 0) {
        CloseKeepingErrno(in);
        return false;
    }
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!WriteAll(out, buffer, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    CloseKeepingErrno(in);
    if (::close(out) != 0)
        ok = false;
    return ok;
}

bool OnlyRootWrites(const std::string& folder, bool stickyWillDo) {
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr)
        return false;
    std::string path(resolved);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !RootOnlyFolder(st, stickyWillDo))
        return false;
    // Each step drops the last part of the path: "/a/b" checks "/a", then "/", and every folder
    // above may be sticky.
    while (path != "/") {
        const std::size_t slash = path.find_last_of('/');
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
        if (::lstat(path.c_str(), &st) != 0 || !RootOnlyFolder(st, true))
            return false;
    }
    return true;
}

std::string PrivateFolder(const std::string& parent, const std::string& name, std::string& why) {
    std::string path = parent;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    path += "/" + name;
    // An existing entry is not trusted yet; the checks below decide whether it can be used.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "cannot make the folder " + path + ": " + std::strerror(errno);
        return {};
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        why = "cannot read the folder " + path + ": " + std::strerror(errno);
        return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        why = path + " is not a folder (a link or a file is in its place)";
        return {};
    }
    if (st.st_uid != ::geteuid()) {
        why = "the folder " + path + " belongs to another user";
        return {};
    }
    // Set-id and sticky bits count too: 0700 passes, while 1700 or 0755 is refused.
    if ((st.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        why = "the folder " + path + " has mode " + mode + ", not 0700";
        return {};
    }
    // The trailing slash lets callers append a file name directly.
    return path + "/";
}

} // namespace corvane::os::linux_os
