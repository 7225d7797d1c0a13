/*
 * Gives a whole disk a new single-partition MBR, then has the system's format program make the
 * file system on the volume that appears. CannotPartition must come first: it accepts only a
 * letter whose disk holds no other volume and not the running system, and it records that disk so
 * WholeDevice can turn the letter into its \\.\PhysicalDriveN path. FormatNewPartition takes that
 * path, locks the volumes, checks identity and sector size, has GiveMbrLayout write the table,
 * waits for a mounted volume, and runs format.com on it through pipes.
 */
#include <windows.h>

#include <winioctl.h>

#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "os/win32/win32_disk.h"
#include "os/win32/win32_disk_layout.h"
#include "os/win32/win32_formatter.h"
#include "os/win32/win32_handle.h"

namespace corvane::os::win32_os {
namespace {

// How long the system may take to offer the new partition as a volume with a letter.
constexpr int kVolumeWaitSteps = 60;
// Sixty steps of 250 ms give the new volume up to 15 seconds to appear.
constexpr std::chrono::milliseconds kVolumeWaitStep{250};

bool IsLetterName(const std::string& drive) {
    return drive.size() == 2 && drive[1] == ':' &&
           ((drive[0] >= 'A' && drive[0] <= 'Z') || (drive[0] >= 'a' && drive[0] <= 'z'));
}

// The disk under a letter: the one disk its volume lies on.
std::optional<DWORD> DiskOfLetter(const std::string& drive, std::string& why) {
    const std::optional<std::vector<VolumeExtent>> disks = ExtentsOfVolume("\\\\.\\" + drive);
    // An empty list and a failed query are told apart so the refusal says which; only a list of
    // exactly one extent is accepted.
    if (disks && disks->empty()) {
        why = "lies on no disk the system names, so it has no table to write";
        return std::nullopt;
    }
    if (!disks) {
        why = "does not say which disk holds it (" + SystemErrorText(::GetLastError()) +
              "), so its table cannot be found";
        return std::nullopt;
    }
    if (disks->size() != 1) {
        why = "spans " + std::to_string(disks->size()) +
              " disks: only a volume on one disk of its own can be given a new table";
        return std::nullopt;
    }
    return disks->front().disk;
}

// The system's format program, from the system folder alone: a format.com placed in the
// working folder or earlier on the path is never the one run.
std::string FormatProgram() {
    char folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
    // Zero is failure, and a length of MAX_PATH or more is the size that would have been needed,
    // so either gives an empty path and no program runs.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::string(folder, length) + "\\format.com";
}

// Runs the system's format on volume (a letter), answering its questions, with everything it
// says in log; empty when it made the file system, otherwise what failed.
std::string RunFormat(const std::string& volume, FileSystemKind fileSystem,
                      const std::function<void(const std::string&)>& log) {
    const std::string program = FormatProgram();
    if (program.empty())
        return "The system folder cannot be found to run its format program.";
    // The line reads, for example, "<system folder>\format.com" F: /FS:exFAT /Q /X, which asks for
    // a quick format with a forced dismount first.
    std::string command = "\"" + program + "\" " + volume +
                          " /FS:" + (fileSystem == FileSystemKind::Fat32 ? "FAT32" : "exFAT") +
                          " /Q /X";
    log("Running " + command);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle inRead, inWrite, outRead, outWrite;
    // Both pipes are made inheritable, then the parent's ends are taken back out of inheritance,
    // so the child holds only its input read end and its output write end.
    if (!::CreatePipe(inRead.Out(), inWrite.Out(), &inherit, 0) ||
        !::CreatePipe(outRead.Out(), outWrite.Out(), &inherit, 0))
        return "No pipe for the format program (" + SystemErrorText(::GetLastError()) + ").";
    ::SetHandleInformation(inWrite.Get(), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(outRead.Get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead.Get();
    startup.hStdOutput = outWrite.Get();
    startup.hStdError = outWrite.Get();
    PROCESS_INFORMATION process{};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (!::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &process))
        return "The system's format program (" + program + ") could not be started (" +
               SystemErrorText(::GetLastError()) + "): no file system was made.";
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    // The child's ends are closed here. While the parent still held outWrite, ReadFile below would
    // never see the end of the output.
    inRead.Reset();
    outWrite.Reset();
    // Yes to "Proceed with Format", and no label for the new volume.
    const char answers[] = "Y\r\n\r\n";
    DWORD written = 0;
    ::WriteFile(inWrite.Get(), answers, sizeof answers - 1, &written, nullptr);
    // Closing the input after the answers lets the program see the end of its input if it asks
    // anything more.
    inWrite.Reset();
    std::string said;
    char buffer[512];
    DWORD got = 0;
    // Output is read until the pipe breaks as the program exits, so the wait below does not block
    // on a child stuck writing to a full pipe.
    while (::ReadFile(outRead.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        said.append(buffer, got);
    ::WaitForSingleObject(processHandle.Get(), INFINITE);
    // If the exit code cannot be read it stays 1, and the run counts as failed.
    DWORD exitCode = 1;
    ::GetExitCodeProcess(processHandle.Get(), &exitCode);
    if (!said.empty())
        log(said);
    if (exitCode != 0)
        return "The system's format program failed on " + volume + " (exit code " +
               std::to_string(exitCode) + ")" + (said.empty() ? "." : ":\n" + said);
    return {};
}

// The volume the system made of the partition that starts at startBytes of disk, and the
// letter it was given; waits for the system to offer it.
std::optional<DiskVolume> AwaitVolume(DWORD disk, std::uint64_t startBytes,
                                      const std::function<void(const std::string&)>& log) {
    log("Waiting for the system to offer the new partition as a volume");
    // Each step lists the disk's volumes afresh and accepts only a single volume that already has
    // a mount path, which later gives the letter to format.
    for (int step = 0; step < kVolumeWaitSteps; ++step) {
        std::vector<DiskVolume> volumes = VolumesOnDisk(disk);
        // The old volume may linger a moment after the new table: only the one at the new
        // partition's start is the new one.
        if (volumes.size() == 1 && volumes.front().startBytes == startBytes &&
            !volumes.front().mounts.empty())
            return volumes.front();
        std::this_thread::sleep_for(kVolumeWaitStep);
    }
    return std::nullopt;
}

class Win32Formatter : public IFormatter {
public:
    FormatOutcome FormatExfat(const std::string& drive,
                              const std::function<void(const std::string&)>& log) override {
        (void)log;
        FormatOutcome outcome;
        outcome.device = drive;
        outcome.error = "A tested drive is formatted with the system's own format dialog, which "
                        "the window offers; nothing was written.";
        return outcome;
    }

    std::optional<std::string> CannotPartition(const std::string& drive) override {
        if (!IsLetterName(drive))
            return "is not a drive letter: only the disk under a letter can be given a new table";
        char windows[MAX_PATH] = {};
        // The running system's drive is found by comparing the first letter of the Windows folder
        // with the drive's, in any case: c: is refused when the folder is C:\Windows.
        if (const UINT length = ::GetWindowsDirectoryA(windows, MAX_PATH);
            length >= 2 && length < MAX_PATH &&
            std::toupper(static_cast<unsigned char>(windows[0])) ==
                std::toupper(static_cast<unsigned char>(drive[0])))
            return "holds the running system (" + std::string(windows, length) + ")";
        std::string why;
        const std::optional<DWORD> disk = DiskOfLetter(drive, why);
        if (!disk)
            return why;
        // Every volume of the disk goes with the table: one the user did not name is refused.
        const std::string root = std::string(1, static_cast<char>(std::toupper(drive[0]))) + ":\\";
        for (const DiskVolume& volume : VolumesOnDisk(*disk)) {
            bool named = false;
            std::string shown;
            for (const std::string& mount : volume.mounts) {
                if (mount.size() == root.size() && std::toupper(mount[0]) == root[0] &&
                    mount.substr(1) == root.substr(1))
                    named = true;
                shown += (shown.empty() ? "" : ", ") + mount;
            }
            if (!named)
                return "shares its disk with another volume (" +
                       (shown.empty() ? volume.name : shown) +
                       "), which a new table would destroy too";
        }
        // The disk is remembered under the drive text exactly as given, so WholeDevice finds it
        // only for that same spelling.
        disks_[drive] = *disk;
        return std::nullopt;
    }

    std::string WholeDevice(const std::string& drive) override {
        const auto found = disks_.find(drive);
        // A drive that CannotPartition never accepted is returned unchanged, and
        // FormatNewPartition then refuses it unless it is already a whole-disk path.
        if (found == disks_.end())
            return drive;
        return "\\\\.\\PhysicalDrive" + std::to_string(found->second);
    }

    FormatOutcome FormatNewPartition(const std::string& drive, const PartitionLayout& layout,
                                     const std::function<void(const std::string&)>& log) override {
        FormatOutcome result;
        result.device = drive;
        const std::optional<DWORD> number = PhysicalDriveNumber(drive);
        if (!number) {
            result.error = drive + " is not a whole disk (\\\\.\\PhysicalDriveN): no table was "
                                   "given to the system.";
            return result;
        }
        std::uint32_t sectorSize = 0;
        {
            // The volumes stay locked, and the disk open, until the system has the table.
            DiskVolumeLocks locks;
            // A failed Take has already released any locks it took, so returning here leaves the
            // volumes as they were.
            if (!locks.Take(*number)) {
                result.error = "The volumes of " + drive + " could not be locked (" +
                               SystemErrorText(::GetLastError()) +
                               "): the system was not given the partition table.";
                return result;
            }
            UniqueHandle disk(::CreateFileA(drive.c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
            if (!disk) {
                result.error = drive + " could not be opened (" +
                               SystemErrorText(::GetLastError()) +
                               "): the system was not given the partition table.";
                return result;
            }
            // An empty identity in the layout skips the check. Otherwise the device now behind the
            // path must give the string pinned when the drive was confirmed.
            if (!layout.identity.empty() && DeviceIdentity(disk.Get()) != layout.identity) {
                result.error = drive + " is no longer the device that was confirmed (it was "
                                       "replaced); the system was not given the partition table.";
                return result;
            }
            DISK_GEOMETRY geometry{};
            DWORD returned = 0;
            if (!::DeviceIoControl(disk.Get(), IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry,
                                   sizeof geometry, &returned, nullptr)) {
                result.error = "The sector size of " + drive + " cannot be read (" +
                               SystemErrorText(::GetLastError()) +
                               "): the system was not given the partition table.";
                return result;
            }
            // The sector size turns the layout's sector counts into bytes, both for the table and
            // for the check after it.
            sectorSize = geometry.BytesPerSector;
            const std::optional<PlacedPartition> placed =
                GiveMbrLayout(disk.Get(), drive, layout, sectorSize, result.error, log);
            if (!placed)
                return result;
            result.startBytes = placed->startBytes;
            result.bytes = placed->bytes;
        }
        // Leaving the block above closed the disk handle and released every volume lock. The
        // system's placement must then match the layout exactly: first sector 2048 with 512-byte
        // sectors must be byte 1048576.
        if (*result.startBytes != layout.firstSector * sectorSize ||
            *result.bytes != layout.sectors * sectorSize) {
            result.error = "The system placed the partition at byte " +
                           std::to_string(*result.startBytes) + " for " +
                           std::to_string(*result.bytes) +
                           " bytes, not where the table puts it: no file system was made.";
            return result;
        }
        const std::optional<DiskVolume> volume = AwaitVolume(*number, *result.startBytes, log);
        if (!volume) {
            result.error = "The system did not offer the new partition of " + drive +
                           " as a volume with a drive letter: no file system was made.";
            return result;
        }
        std::string letter = volume->mounts.front();
        if (letter.size() == 3 && letter[1] == ':')
            letter.pop_back();
        result.partition = letter;
        result.error = RunFormat(letter, layout.fileSystem, log);
        result.done = result.error.empty();
        return result;
    }

private:
    // Maps each drive text that CannotPartition accepted to the number of its disk. It is filled
    // there and read only by WholeDevice.
    std::map<std::string, DWORD> disks_;
};

} // namespace

std::unique_ptr<IFormatter> MakeWin32Formatter() {
    return std::make_unique<Win32Formatter>();
}

} // namespace corvane::os::win32_os
