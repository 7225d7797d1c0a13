/*
 * Writes report files on Windows. It can check a report folder, write a new file once, check a row
 * file's path, and append rows under a lock on the whole file. Each entry point returns failure
 * with a reason in why, built from the path and the system's text for the error. A link (reparse
 * point) at the given path is refused, or opened as the link itself, and never followed. Both
 * writers share WriteAll, which cuts long strings into pieces that one WriteFile call can take.
 */
#include "os/report_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <windows.h>

namespace corvane::os {
namespace {

namespace fs = std::filesystem;

// Joins the path with the system's message for a Win32 error code, so a reason reads as the path,
// a colon and that message.
std::string Reason(const std::string& path, DWORD error) {
    return path + ": " + std::system_category().message(static_cast<int>(error));
}

bool WriteAll(HANDLE file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a DWORD count, so each piece is at most 1 << 30 bytes; a 3 GiB string
        // goes out as three full pieces.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
        DWORD n = 0;
        // A write that moves no bytes counts as failure, so the loop cannot spin forever on a call
        // that makes no progress.
        if (!::WriteFile(file, bytes.data() + done, chunk, &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    return true;
}

// A link (a reparse point) in the place of a file or folder is not followed.
bool IsReparsePoint(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

// create_directories also succeeds when the folder already exists, so only the attribute checks
// below decide whether an existing path can be used.
bool PrepareReportFolder(const std::string& path, std::string& why) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        why = "cannot create " + path + ": " + ec.message();
        return false;
    }
    // Attributes are read after creation, so a file that already stands at path fails here as "not
    // a folder".
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        why = path + " is not a folder";
        return false;
    }
    if (IsReparsePoint(attributes)) {
        why = path + " is a link; give the folder itself";
        return false;
    }
    return true;
}

// Exists is kept apart from Failed and leaves why untouched; only other open errors fill in a
// reason.
NewFileResult WriteNewFile(const std::string& path, const std::string& bytes, std::string& why) {
    // CREATE_NEW fails on anything at path; a reparse point there is not followed.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return NewFileResult::Exists;
        why = Reason(path, error);
        return NewFileResult::Failed;
    }
    const bool written = WriteAll(file, bytes);
    // The error is read before CloseHandle, which could otherwise replace the thread's last error
    // with its own.
    const DWORD error = ::GetLastError();
    // After a failed write or close, the partial file is deleted, so no half-written report is
    // left at path.
    if (!::CloseHandle(file) || !written) {
        why = Reason(path, error);
        ::DeleteFileA(path.c_str());
        return NewFileResult::Failed;
    }
    return NewFileResult::Written;
}

// A missing file passes when its folder exists, or when the path has no folder part at all; an
// existing path must be neither a link nor a folder.
bool CheckRowFile(const std::string& path, std::string& why) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const fs::path folder = fs::path(path).parent_path();
        std::error_code ec;
        if (!folder.empty() && !fs::is_directory(folder, ec)) {
            why = "there is no folder " + folder.string() + " for " + path;
            return false;
        }
        return true;
    }
    if (IsReparsePoint(attributes)) {
        why = path + " is a link; give the file itself";
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        why = path + " is not a regular file";
        return false;
    }
    return true;
}

bool AppendRows(const std::string& path, const std::string& header, const std::string& text,
                std::string& why) {
    // OPEN_ALWAYS creates the file when it is missing, and FILE_APPEND_DATA puts every write at
    // the end. Other handles may share the file; the lock below is what keeps writers apart.
    HANDLE file = ::CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = Reason(path, ::GetLastError());
        return false;
    }
    // The whole file is locked while the header is decided and the rows go in.
    OVERLAPPED all{};
    // Offset 0 with a length of MAXDWORD:MAXDWORD covers every byte the file can hold. The call
    // waits until no other handle holds the lock.
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &all)) {
        why = Reason(path, ::GetLastError());
        ::CloseHandle(file);
        return false;
    }
    LARGE_INTEGER size{};
    // The header goes in only when the file is empty, as it is on first creation; a second run
    // appends only the rows.
    bool written = ::GetFileSizeEx(file, &size) != 0;
    if (written)
        written = WriteAll(file, size.QuadPart == 0 ? header + text : text);
    if (!written)
        why = Reason(path, ::GetLastError());
    ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &all);
    ::CloseHandle(file);
    return written;
}

} // namespace corvane::os
