#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corvane::os {

// What formatting a drive for use came to: done, or the step that failed and why.
struct FormatOutcome {
    bool done = false;
    std::string device;    // the device formatted ("/dev/sdb")
    std::string partition; // its new partition ("/dev/sdb1") once it exists
    std::string error;     // when not done: the failed step and the tool's own words
    // Where the system places the new partition once it has read the new table again, in
    // bytes; nullopt where it does not say.
    std::optional<std::uint64_t> startBytes;
    std::optional<std::uint64_t> bytes;
};

enum class FileSystemKind { Exfat, Fat32 };

// The one partition of a table the caller wrote, in the drive's logical sectors.
struct PartitionLayout {
    std::uint64_t firstSector = 0;
    std::uint64_t sectors = 0;
    FileSystemKind fileSystem = FileSystemKind::Exfat;
    // The signature the table gives the disk (a formatter that writes the table again through
    // the system keeps it, so that the table read back is the one written).
    std::uint32_t diskId = 0;
    // What the whole device must still be when it is opened (IRawVolume::Identity of the
    // confirmed device); empty when nothing was pinned to compare.
    std::string identity = {};
};

// The system's way of making a drive usable again, where it has one to run itself (on Windows
// the window offers the system's own format dialog after a test instead; the fix runs it here).
class IFormatter {
public:
    virtual ~IFormatter() = default;
    // One partition spanning the whole drive with an exFAT file system. Each command the
    // system runs and everything it wrote go to log. A drive that is not a whole device is
    // refused before anything runs.
    virtual FormatOutcome FormatExfat(const std::string& drive,
                                      const std::function<void(const std::string&)>& log) = 0;
    // Why drive cannot be given a partition table (it is not a whole drive: a partition, an
    // image file), in words that follow its name; nullopt when it can. Nothing is written.
    virtual std::optional<std::string> CannotPartition(const std::string& drive) = 0;
    // The name under which the drive system opens the whole device that holds drive's table:
    // drive itself where it names one (Linux), the disk under a drive letter on Windows
    // ("\\.\PhysicalDrive2"), whose letter opens one volume only. Asked only of a drive that
    // CannotPartition accepted; nothing is written.
    virtual std::string WholeDevice(const std::string& drive) { return drive; }
    // The drive's first sector has just been given a table with layout's one partition: the
    // system reads the table again and the partition gets its file system. Nothing is written
    // outside the partition, and nothing past it is read (a fake may fail such reads). Refused
    // as FormatExfat refuses.
    virtual FormatOutcome
    FormatNewPartition(const std::string& drive, const PartitionLayout& layout,
                       const std::function<void(const std::string&)>& log) = 0;
};

} // namespace corvane::os
