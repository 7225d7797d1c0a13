/*
 * Hands a whole disk a fresh single-partition MBR through the system's disk requests, reads back
 * where the system placed it, and turns system error codes into readable lines. GiveMbrLayout
 * sends its four requests in a fixed order and stops at the first refusal. Each refusal passes
 * through Control, which records the code, and the failed lambda then words it with
 * SystemErrorText.
 */
#include "os/win32/win32_disk_layout.h"

#include <winioctl.h>

#include <cstddef>
#include <vector>

#include "os/win32/win32_handle.h"

namespace corvane::os::win32_os {
namespace {

// An MBR layout is given to the system four entries at a time.
constexpr DWORD kMbrEntries = 4;
// The table's fixed header up to the entry array, plus room for four entries.
constexpr DWORD kLayoutBytes = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry) +
                               kMbrEntries * sizeof(PARTITION_INFORMATION_EX);
constexpr BYTE kTypeExfat = 0x07;
constexpr BYTE kTypeFat32 = 0x0C;

// A refused request leaves its code both as the thread's last error and in the program's record.
bool Control(HANDLE disk, DWORD code, void* in, DWORD inBytes, void* out, DWORD outBytes) {
    DWORD returned = 0;
    if (::DeviceIoControl(disk, code, in, inBytes, out, outBytes, &returned, nullptr))
        return true;
    RecordLastError();
    return false;
}

} // namespace

std::string SystemErrorText(DWORD code) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and returns its length.
    // Zero means it has no words for the code, and then only the number is given.
    std::string words = length ? std::string(text, length) : std::string();
    if (text)
        ::LocalFree(text);
    // System messages end in a line break, which is trimmed so the words can sit inside a longer
    // one-line message.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' '))
        words.pop_back();
    return "error " + std::to_string(code) + (words.empty() ? "" : ": " + words);
}

std::optional<PlacedPartition> GiveMbrLayout(HANDLE disk, const std::string& name,
                                             const PartitionLayout& layout,
                                             std::uint32_t sectorSize, std::string& error,
                                             const std::function<void(const std::string&)>& log) {
    auto failed = [&](const char* request) -> std::optional<PlacedPartition> {
        // The code comes from GetLastError, still set by the request that Control saw refused.
        error = std::string(request) + " on " + name + " failed (" +
                SystemErrorText(::GetLastError()) +
                "): the system was not given the partition table.";
        log(error);
        return std::nullopt;
    };
    log("IOCTL_DISK_CREATE_DISK on " + name + ": MBR, signature " + std::to_string(layout.diskId));
    CREATE_DISK create{};
    create.PartitionStyle = PARTITION_STYLE_MBR;
    create.Mbr.Signature = layout.diskId;
    // CREATE_DISK comes first, so the disk starts from an empty MBR carrying the layout's
    // signature before any partition is set.
    if (!Control(disk, IOCTL_DISK_CREATE_DISK, &create, sizeof create, nullptr, 0))
        return failed("IOCTL_DISK_CREATE_DISK");

    // The vector zeroes the buffer, so entries 1 to 3 get zero offset and length, and the fields
    // of entry 0 that are not set below start at zero.
    std::vector<unsigned char> buffer(kLayoutBytes);
    auto* table = reinterpret_cast<DRIVE_LAYOUT_INFORMATION_EX*>(buffer.data());
    table->PartitionStyle = PARTITION_STYLE_MBR;
    table->PartitionCount = kMbrEntries;
    table->Mbr.Signature = layout.diskId;
    // The unused entries are written too, as empty: none of an old table survives.
    for (DWORD i = 0; i < kMbrEntries; ++i) {
        table->PartitionEntry[i].PartitionStyle = PARTITION_STYLE_MBR;
        table->PartitionEntry[i].RewritePartition = TRUE;
    }
    PARTITION_INFORMATION_EX& entry = table->PartitionEntry[0];
    // Sectors become bytes: a layout at sector 2048 with 512-byte sectors starts at byte 1048576.
    entry.StartingOffset.QuadPart = static_cast<LONGLONG>(layout.firstSector * sectorSize);
    entry.PartitionLength.QuadPart = static_cast<LONGLONG>(layout.sectors * sectorSize);
    entry.PartitionNumber = 1;
    // Any file system other than Fat32 gets the exFAT type.
    entry.Mbr.PartitionType = layout.fileSystem == FileSystemKind::Fat32 ? kTypeFat32 : kTypeExfat;
    entry.Mbr.BootIndicator = FALSE;
    entry.Mbr.RecognizedPartition = TRUE;
    // For MBR, the hidden sectors are those before the partition, which is its first sector.
    entry.Mbr.HiddenSectors = static_cast<DWORD>(layout.firstSector);
    log("IOCTL_DISK_SET_DRIVE_LAYOUT_EX on " + name + ": one partition at byte " +
        std::to_string(entry.StartingOffset.QuadPart) + " for " +
        std::to_string(entry.PartitionLength.QuadPart) + " bytes");
    if (!Control(disk, IOCTL_DISK_SET_DRIVE_LAYOUT_EX, table, kLayoutBytes, nullptr, 0))
        return failed("IOCTL_DISK_SET_DRIVE_LAYOUT_EX");
    log("IOCTL_DISK_UPDATE_PROPERTIES on " + name);
    // UPDATE_PROPERTIES makes the system read the new table into its own view of the disk before
    // it is read back.
    if (!Control(disk, IOCTL_DISK_UPDATE_PROPERTIES, nullptr, 0, nullptr, 0))
        return failed("IOCTL_DISK_UPDATE_PROPERTIES");

    // Room for more entries than were given, should the system list more.
    std::vector<unsigned char> back(2 * kLayoutBytes);
    if (!Control(disk, IOCTL_DISK_GET_DRIVE_LAYOUT_EX, nullptr, 0, back.data(),
                 static_cast<DWORD>(back.size())))
        return failed("IOCTL_DISK_GET_DRIVE_LAYOUT_EX");
    const auto* read = reinterpret_cast<const DRIVE_LAYOUT_INFORMATION_EX*>(back.data());
    PlacedPartition placed;
    int used = 0;
    // The read is capped at the eight entries the buffer holds. Empty slots have zero length and
    // are skipped, so when exactly one entry is used, placed holds that entry.
    for (DWORD i = 0; i < read->PartitionCount && i < 2 * kMbrEntries; ++i) {
        const PARTITION_INFORMATION_EX& p = read->PartitionEntry[i];
        if (p.PartitionLength.QuadPart == 0)
            continue;
        ++used;
        placed.startBytes = static_cast<std::uint64_t>(p.StartingOffset.QuadPart);
        placed.bytes = static_cast<std::uint64_t>(p.PartitionLength.QuadPart);
    }
    if (used != 1) {
        error = "The system reads " + std::to_string(used) + " partitions on " + name +
                " after the new table, not 1: no file system was made.";
        log(error);
        return std::nullopt;
    }
    return placed;
}

} // namespace corvane::os::win32_os
