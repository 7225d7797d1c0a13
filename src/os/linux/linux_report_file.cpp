#include "os/report_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::os {
namespace {

namespace fs = std::filesystem;

// "reports/" names the folder itself: without the slash, a link there is seen as a link and
// not as the folder it points to.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Reason(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A table shared by runs must be a file of its own: a link, a second name for another file, a
// pipe or a device is not written to.
bool OwnTable(const struct stat& st, const std::string& path, std::string& why) {
    if (!S_ISREG(st.st_mode)) {
        why = path + " is not a regular file";
        return false;
    }
    if (st.st_nlink > 1) {
        why = path + " has other names (a hard link); give the file itself";
        return false;
    }
    return true;
}

} // namespace

bool PrepareReportFolder(const std::string& given, std::string& why) {
    const std::string path = WithoutTrailingSlash(given);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            why = Reason(path, errno);
            return false;
        }
        std::error_code ec;
        fs::create_directories(path, ec);
        if (ec) {
            why = "cannot create " + path + ": " + ec.message();
            return false;
        }
        if (::lstat(path.c_str(), &st) != 0) {
            why = Reason(path, errno);
            return false;
        }
    }
    if (S_ISLNK(st.st_mode)) {
        why = path + " is a link; give the folder itself";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = path + " is not a folder";
        return false;
    }
    if (::access(path.c_str(), W_OK | X_OK) != 0) {
        why = Reason(path, errno);
        return false;
    }
    return true;
}

NewFileResult WriteNewFile(const std::string& path, const std::string& bytes, std::string& why) {
    // O_EXCL with O_CREAT fails on anything at path, a dangling link included: nothing already
    // there is ever written through or replaced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return NewFileResult::Exists;
        why = Reason(path, errno);
        return NewFileResult::Failed;
    }
    const bool written = WriteAll(fd, bytes);
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        why = Reason(path, written ? errno : error);
        ::unlink(path.c_str());
        return NewFileResult::Failed;
    }
    return NewFileResult::Written;
}

bool CheckRowFile(const std::string& path, std::string& why) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            why = path + " is a link; give the file itself";
            return false;
        }
        if (!OwnTable(st, path, why))
            return false;
        if (::access(path.c_str(), W_OK) != 0) {
            why = Reason(path, errno);
            return false;
        }
        return true;
    }
    if (errno != ENOENT) {
        why = Reason(path, errno);
        return false;
    }
    const fs::path folder = fs::path(path).parent_path();
    const std::string dir = folder.empty() ? "." : folder.string();
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "there is no folder " + dir + " for " + path;
        return false;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        why = Reason(dir, errno);
        return false;
    }
    return true;
}

bool AppendRows(const std::string& path, const std::string& header, const std::string& text,
                std::string& why) {
    // O_NONBLOCK: a pipe planted in its place is not waited on; it is refused below.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = errno == ELOOP ? path + " is a link; give the file itself" : Reason(path, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !OwnTable(st, path, why)) {
        if (why.empty())
            why = Reason(path, errno);
        ::close(fd);
        return false;
    }
    // Every run takes the lock before it looks at the size, so only one of two new runs writes
    // the header, and each run's rows go in whole.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            why = Reason(path, errno);
            ::close(fd);
            return false;
        }
    }
    bool written = ::fstat(fd, &st) == 0;
    if (written)
        written = WriteAll(fd, st.st_size == 0 ? header + text : text);
    if (!written)
        why = Reason(path, errno);
    ::flock(fd, LOCK_UN);
    if (::close(fd) != 0 && written) {
        why = Reason(path, errno);
        written = false;
    }
    return written;
}

} // namespace corvane::os
