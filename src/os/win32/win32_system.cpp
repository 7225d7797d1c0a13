// winsock2.h before windows.h, which would otherwise bring the old winsock.h.
#include <winsock2.h>

#include <windows.h>

#include <cstdio>
#include <vector>

#include "os/win32/win32_admin.h"
#include "os/win32/win32_handle.h"
#include "os/win32/win32_os.h"

namespace corvane::os::win32_os {
namespace {

// Both buffer sizes are 260 characters, the classic Windows path limit.
constexpr DWORD kPathChars = 260;
constexpr DWORD kProductNameBytes = 260;
constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";

// These asserts stop the build when the headers give these structures a size other than the one
// expected here.
static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(MEMORYSTATUSEX) == 64);

class Win32System : public ISystem {
public:
    // WSACleanup runs only when StartSockets succeeded, matching the single successful WSAStartup.
    ~Win32System() override {
        if (socketsStarted_)
            ::WSACleanup();
    }

    std::optional<VersionRecord> Version() override {
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // GetVersionExA is deprecated, so the compiler warning is silenced around this one call
        // only.
        const BOOL ok = ::GetVersionExA(&info);
#pragma GCC diagnostic pop
        if (!ok) {
            RecordLastError();
            return std::nullopt;
        }
        return VersionRecord{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
                             info.dwBuildNumber};
    }

    bool IsCurrentUserAdmin() override {
        return CheckCurrentUserAdmin();
    }

    // StartSockets asks for Winsock 1.1. WSAStartup returns its error instead of setting the
    // thread's error, so that code is recorded directly.
    bool StartSockets() override {
        WSADATA data{};
        const int rc = ::WSAStartup(MAKEWORD(1, 1), &data);
        if (rc != 0) {
            RecordError(static_cast<DWORD>(rc));
            return false;
        }
        // When a different version was agreed, startup still succeeded, so WSACleanup is needed
        // before the call reports failure.
        if (LOBYTE(data.wVersion) != 1 || HIBYTE(data.wVersion) != 1) {
            ::WSACleanup();
            RecordError(WSAVERNOTSUPPORTED);
            return false;
        }
        socketsStarted_ = true;
        return true;
    }

    std::string TempFolder() override {
        char buffer[kPathChars] = {};
        const DWORD length = ::GetTempPathA(kPathChars, buffer);
        // GetTempPathA answers with the size it needs when the buffer is too small, so a length of
        // kPathChars or more means the path did not fit.
        if (length == 0 || length >= kPathChars) {
            RecordLastError();
            return {}; // no folder, or one too long for the path buffers of the log
        }
        return std::string(buffer, length);
    }

    MemoryStatus Memory() override {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        // On failure, the fields keep the zeros from the initializer and are returned as zeros.
        if (!::GlobalMemoryStatusEx(&status))
            RecordLastError();
        return MemoryStatus{status.dwMemoryLoad,     status.ullTotalPhys,
                            status.ullAvailPhys,     status.ullTotalPageFile,
                            status.ullAvailPageFile, status.ullTotalVirtual,
                            status.ullAvailVirtual};
    }

    std::string ExecutablePath() override {
        std::vector<char> buffer(kPathChars);
        for (;;) {
            const DWORD size = static_cast<DWORD>(buffer.size());
            const DWORD length = ::GetModuleFileNameA(nullptr, buffer.data(), size);
            if (length == 0) {
                RecordLastError();
                return {};
            }
            // A cut-short path fills the whole buffer. A 300-character path in 260 slots returns
            // 260, which equals size, so the buffer grows to 520 and the call is tried again.
            if (length < size)
                return std::string(buffer.data(), length);
            buffer.resize(buffer.size() * 2); // cut short: try again with more room
        }
    }

    std::optional<FileVersion> ExecutableFileVersion(const std::string& path) override {
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
        if (size == 0) {
            RecordLastError();
            return std::nullopt;
        }
        std::vector<unsigned char> data(size);
        if (!::GetFileVersionInfoA(path.c_str(), 0, size, data.data())) {
            RecordLastError();
            return std::nullopt;
        }
        void* block = nullptr;
        UINT blockSize = 0;
        // "\\" names the root block, which holds the VS_FIXEDFILEINFO.
        char root[] = "\\";
        // The size check ensures the fixed-info fields read below lie inside the returned block.
        if (!::VerQueryValueA(data.data(), root, &block, &blockSize) || block == nullptr ||
            blockSize < sizeof(VS_FIXEDFILEINFO))
            return std::nullopt;
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(block);
        FileVersion version;
        // Each DWORD holds two version parts, high word first: MS 0x00020001 and LS 0x00030004
        // give 2.1.3.4.
        version.part[0] = HIWORD(fixed->dwFileVersionMS);
        version.part[1] = LOWORD(fixed->dwFileVersionMS);
        version.part[2] = HIWORD(fixed->dwFileVersionLS);
        version.part[3] = LOWORD(fixed->dwFileVersionLS);
        return version;
    }

    std::string ProductName() override {
        HKEY key = nullptr;
        // The registry calls return their error code rather than setting the thread's error, so
        // RecordError takes rc.
        LONG rc = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_QUERY_VALUE, &key);
        if (rc != ERROR_SUCCESS) {
            RecordError(static_cast<DWORD>(rc));
            return {};
        }
        char buffer[kProductNameBytes] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        rc = ::RegQueryValueExA(key, "ProductName", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                                &size);
        ::RegCloseKey(key);
        if (rc != ERROR_SUCCESS) {
            RecordError(static_cast<DWORD>(rc)); // a value longer than the buffer included
            return {};
        }
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return {};
        // The stored text need not end in a NUL; the size says where it ends.
        std::string name(buffer, size <= sizeof buffer ? size : sizeof buffer);
        while (!name.empty() && name.back() == '\0')
            name.pop_back();
        return name.substr(0, name.find('\0'));
    }

    LocalTime Now() override {
        SYSTEMTIME t{};
        ::GetLocalTime(&t);
        return LocalTime{t.wYear, t.wMonth, t.wDay, t.wDayOfWeek, t.wHour, t.wMinute, t.wSecond};
    }

    // FormatMessageA allocates the text itself with FORMAT_MESSAGE_ALLOCATE_BUFFER, so it must be
    // freed with LocalFree. The text is returned as given, untrimmed, and an unknown code yields
    // an empty string.
    std::string ErrorText(std::uint32_t code) override {
        char* text = nullptr;
        const DWORD length =
            ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                 FORMAT_MESSAGE_ALLOCATE_BUFFER,
                             nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<char*>(&text), 0, nullptr);
        std::string result;
        if (length != 0 && text != nullptr)
            result.assign(text, length);
        if (text != nullptr)
            ::LocalFree(text);
        return result;
    }

    // With failIfExists set, an existing target makes the copy fail; otherwise the target is
    // overwritten.
    bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) override {
        if (!::CopyFileA(from.c_str(), to.c_str(), failIfExists ? TRUE : FALSE)) {
            RecordLastError();
            return false;
        }
        return true;
    }

    // The previous log copied over the backup, then the log truncated: Windows' own rules for
    // links and rights apply.
    std::FILE* OpenNewLog(const std::string& logPath, const std::string& backupPath) override {
        // The log is opened whether or not the copy worked; a failed copy shows only through
        // RecordLastError. The "wb" mode truncates the log.
        CopyFile(logPath, backupPath, false);
        return std::fopen(logPath.c_str(), "wb");
    }

private:
    // This flag is set only after a successful 1.1 startup and is read by the destructor.
    bool socketsStarted_ = false;
};

} // namespace

std::unique_ptr<ISystem> MakeWin32System() {
    return std::make_unique<Win32System>();
}

} // namespace corvane::os::win32_os
