/*
 * Builds the terminal's advice texts for repairing a drive: the command that formats a drive
 * letter again, the partition and file system commands for a block device, the closing fix line
 * sized to the verified bytes, and what a simulated fix would do on Linux or on Windows. Each text
 * takes the drive as the user named it: a two-character name ending in ':' is a drive letter, a
 * name starting with '/' is a device path, and any other name gets "/dev/" in front.
 */
#include "hosts/cli/cli_format_hint.h"

#include "drives/panel_text.h"

namespace corvane::cli {

// Only the last character decides: "/dev/sdb" gives "/dev/sdb1", "/dev/mmcblk0" gives
// "/dev/mmcblk0p1", and an empty name gives "1".
std::string FirstPartitionPath(const std::string& device) {
    const bool endsInDigit = !device.empty() && device.back() >= '0' && device.back() <= '9';
    return device + (endsInDigit ? "p1" : "1");
}

std::string FormatHintText(const std::string& drive) {
    const bool letter = drive.size() == 2 && drive[1] == ':';
    if (letter)
        return "To format the drive again: format " + drive + " /FS:exFAT /Q";
    // rfind at position 0 only tests whether the name starts with '/': "sdb" becomes "/dev/sdb",
    // while "/dev/sdb" stays as given.
    const std::string device = drive.rfind('/', 0) == 0 ? drive : "/dev/" + drive;
    const std::string partition = FirstPartitionPath(device);
    return "To make the drive usable again, create one partition and a file system:\n"
           "  echo 'type=7' | sudo sfdisk " +
           device + "\n  sudo mkfs.exfat " + partition + "     (or: sudo mkfs.vfat -F 32 " +
           partition + ")";
}

std::string FixHintText(const std::string& drive, std::uint64_t verifiedBytes,
                        std::uint32_t sectorSize) {
    std::string why;
    // The check costs nothing and keeps the hint from naming a command that would refuse.
    const std::optional<PartitionPlan> plan =
        PlanPartition(verifiedBytes, verifiedBytes, sectorSize, why);
    // PlanPartition fills why when it returns no plan, so the hint gives the reason instead of a
    // command.
    if (!plan)
        return "No partition can be made on " + drive + ": " + why + ".";
    // The sentence shows sizes rounded by FormatSize, but --size gets the exact byte count, so the
    // command repeats the same verified size.
    return "To use the " + FormatSize(verifiedBytes) + " that hold their data, in one partition " +
           "of " + FormatSize(plan->Bytes()) + " inside them: corvane-cli fix " + drive +
           " --size " + std::to_string(verifiedBytes);
}

std::string NoFixPlaceText(const std::string& drive) {
    return "The blocks of " + drive +
           " that kept their data are not one area from its start (the ones written last "
           "survived): this result places no partition. corvane-cli test " +
           drive +
           " --probe finds the real size of a drive that wraps; a drive that keeps only its "
           "latest writes, wherever they land, cannot be fixed: its good area is not a place.";
}

std::string FixCommandsText(const std::string& drive, const PartitionPlan& plan, bool fat32) {
    // A drive letter names no device these commands could take: the reader puts in its own.
    const bool letter = drive.size() == 2 && drive[1] == ':';
    // A drive letter becomes the placeholder /dev/sdX; other names follow the same path rules as
    // FormatHintText.
    const std::string device = letter                     ? std::string("/dev/sdX")
                               : drive.rfind('/', 0) == 0 ? drive
                                                          : "/dev/" + drive;
    const std::string partition = FirstPartitionPath(device);
    // The "\\n" pairs reach the shell as backslash-n, which printf turns into line breaks for
    // sfdisk; c is the FAT32 (LBA) partition id and 7 the one exFAT uses.
    const std::string table = "label: dos\\nstart=" + std::to_string(plan.firstSector) +
                              ", size=" + std::to_string(plan.sectors) +
                              (fat32 ? ", type=c\\n" : ", type=7\\n");
    // dd zeroes the space before the partition in whole MiB: StartBytes() >> 20 divides by
    // 1048576, so a start at 1048576 gives count=1, and a start that is not a MiB multiple is
    // rounded down.
    return "On a real drive, the partition would be made with:\n  sudo dd if=/dev/zero of=" +
           device + " bs=1M count=" + std::to_string(plan.StartBytes() >> 20) +
           " oflag=direct\n  printf '" + table + "' | sudo sfdisk --wipe never " + device +
           "\n  sudo " + (fat32 ? "mkfs.vfat -F 32 " : "mkfs.exfat ") + partition;
}

// The doubled backslashes print as \\.\PhysicalDriveN. The byte range and the type 0C or 07 come
// from the same plan and flag as the Linux commands.
std::string FixStepsTextWindows(const std::string& drive, const PartitionPlan& plan, bool fat32) {
    return "On a real drive, the disk that holds " + drive +
           " (\\\\.\\PhysicalDriveN) would get: its first " +
           std::to_string(plan.StartBytes() >> 20) +
           " MiB zeroed, an MBR with one partition, bytes " + std::to_string(plan.StartBytes()) +
           " to " + std::to_string(plan.EndBytes()) + " (type " + (fat32 ? "0C" : "07") +
           "), given to the system with IOCTL_DISK_CREATE_DISK, IOCTL_DISK_SET_DRIVE_LAYOUT_EX "
           "and IOCTL_DISK_UPDATE_PROPERTIES, and the system's format on the new volume:\n  "
           "format X: /FS:" +
           (fat32 ? "FAT32" : "exFAT") + " /Q /X";
}

} // namespace corvane::cli
