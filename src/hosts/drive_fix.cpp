#include "hosts/drive_fix.h"

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "base/aligned_buffer.h"
#include "drives/panel_text.h"
#include "log/log_state.h"

namespace corvane {
namespace {

std::string Sectors(std::uint64_t first, std::uint64_t count) {
    return "sectors " + std::to_string(first) + " to " + std::to_string(first + count - 1);
}

// One open of the pinned drive's raw volume, in whole sectors.
class SectorIo {
public:
    SectorIo(os::IDriveSystem& drives, const std::string& drive, std::uint32_t sectorSize)
        : volume_(drives.OpenVolume(drive, os::VolumeAccess::ReadWrite, os::VolumeShare::None)),
          sectorSize_(sectorSize) {}
    explicit operator bool() const { return volume_ != nullptr; }

    bool Read(std::uint64_t sector, AlignedBuffer& buffer) {
        if (!volume_->Seek(sector * sectorSize_))
            return false;
        const os::IoResult r =
            volume_->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        return r.ok && r.bytes == buffer.size();
    }
    bool Write(std::uint64_t sector, const AlignedBuffer& buffer) {
        if (!volume_->Seek(sector * sectorSize_))
            return false;
        const os::IoResult r =
            volume_->Write(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        return r.ok && r.bytes == buffer.size() && volume_->Flush();
    }

private:
    std::unique_ptr<os::IRawVolume> volume_;
    std::uint32_t sectorSize_;
};

// The erase unit before the partition holds the table alone: an old file system's or table's
// signature there would leave the drive's contents ambiguous to the systems that read it. The
// table is written here, through the pinned volume, rather than by a tool that would read the
// whole drive first (and fail on a fake whose reads past its real size fail).
std::string WriteTableUnit(os::IDriveSystem& drives, const std::string& drive,
                           const PartitionPlan& plan, std::uint8_t type, std::uint32_t diskId) {
    SectorIo io(drives, drive, plan.sectorSize);
    if (!io)
        return "the drive could not be opened to write its partition table";
    constexpr std::size_t kChunk = 1 << 20;
    const AlignedBuffer zeros(kChunk);
    AlignedBuffer table(plan.sectorSize);
    if (!zeros || !table)
        return "no memory for a buffer of 1 MiB";
    // The table last, so that a drive left half-written holds none.
    for (std::uint64_t at = 0; at < plan.StartBytes(); at += kChunk)
        if (!io.Write(at / plan.sectorSize, zeros))
            return "the write of zeros at byte " + std::to_string(at) + " failed";
    const std::vector<std::uint8_t> mbr = MbrSector(plan, type, diskId);
    std::memcpy(table.data(), mbr.data(), mbr.size());
    if (!io.Write(0, table))
        return "the write of the partition table was refused";
    return "";
}

// The partition as the drive's own first sector describes it must be the one planned.
std::string CheckTable(SectorIo& io, const PartitionPlan& plan) {
    AlignedBuffer first(plan.sectorSize);
    if (!first || !io.Read(0, first))
        return "the partition table could not be read back";
    const auto parts = ParseMbr({first.data(), first.size()});
    if (!parts)
        return "the first sector read back holds no partition table";
    if (parts->size() != 1)
        return "the table read back holds " + std::to_string(parts->size()) + " partitions, not 1";
    const MbrPartition& p = parts->front();
    if (p.firstSector != plan.firstSector || p.sectors != plan.sectors)
        return "the table read back holds " + Sectors(p.firstSector, p.sectors) + ", not " +
               Sectors(plan.firstSector, plan.sectors);
    return "";
}

// A block of this run at sector, read back as written; what it held before is put back.
std::string CheckSector(SectorIo& io, std::uint64_t sector, std::uint32_t sectorSize,
                        std::mt19937_64& random) {
    AlignedBuffer before(sectorSize), mark(sectorSize), back(sectorSize);
    if (!before || !mark || !back)
        return "no memory for a sector";
    if (!io.Read(sector, before))
        return "sector " + std::to_string(sector) + " could not be read";
    for (std::size_t i = 0; i + 8 <= mark.size(); i += 8) {
        const std::uint64_t word = random() ^ sector;
        std::memcpy(mark.data() + i, &word, 8);
    }
    if (!io.Write(sector, mark))
        return "the block written to sector " + std::to_string(sector) + " was refused";
    if (!io.Read(sector, back) || std::memcmp(mark.data(), back.data(), mark.size()) != 0)
        return "the block written to sector " + std::to_string(sector) +
               " did not read back as written";
    if (!io.Write(sector, before) || !io.Read(sector, back) ||
        std::memcmp(before.data(), back.data(), before.size()) != 0)
        return "sector " + std::to_string(sector) + " could not be given back what it held";
    return "";
}

} // namespace

FixReport FixDrive(os::Platform& platform, const std::string& drive,
                   const std::optional<os::TargetPin>& pin, const PartitionPlan& plan,
                   os::FileSystemKind fileSystem,
                   const std::function<void(const std::string&)>& say) {
    FixReport report;
    auto refuse = [&](const std::string& why) {
        report.refused = true;
        report.text = drive + " was not partitioned: " + why;
        LogMessage(report.text);
        return report;
    };
    auto fail = [&](const std::string& why) {
        report.text = drive + ": " + why;
        LogMessage(report.text);
        return report;
    };
    if (!platform.formatter)
        return refuse("this system has no formatter");
    auto recheck = [&]() -> std::optional<std::string> {
        if (!platform.targets)
            return std::nullopt;
        if (!pin || pin->drive != drive)
            return os::NotConfirmedText(drive);
        return platform.targets->Recheck(*pin);
    };
    if (const auto why = recheck())
        return refuse(*why);
    const bool fat32 = fileSystem == os::FileSystemKind::Fat32;
    const char* fsName = fat32 ? "FAT32" : "exFAT";
    LogMessage("Making one ", fsName, " partition on ", drive, ": ",
               Sectors(plan.firstSector, plan.sectors), " of ", plan.sectorSize, " bytes");

    std::mt19937_64 random{std::random_device{}()};
    // An area given by hand may be larger than what the drive keeps: its end is tried before
    // the table exists, so a wrong size leaves no partition that reaches into the lost part.
    const std::uint64_t last = plan.LastSector();
    say("Trying the partition's last sector and the one past it");
    {
        SectorIo io(*platform.drives, drive, plan.sectorSize);
        if (!io)
            return refuse("the drive could not be opened to try its boundary");
        for (const std::uint64_t sector : {last, last + 1})
            if (const std::string why = CheckSector(io, sector, plan.sectorSize, random);
                !why.empty())
                return refuse(why + ": the drive does not keep the area given; no table was "
                                    "written");
    }
    say("Writing the partition table");
    const auto diskId = static_cast<std::uint32_t>(random());
    if (const std::string why = WriteTableUnit(*platform.drives, drive, plan,
                                               fat32 ? kMbrTypeFat32 : kMbrTypeExfat, diskId);
        !why.empty())
        return fail(why);
    // The tools open the drive by its name: it must still be the device confirmed.
    if (const auto why = recheck())
        return fail(*why);
    say(std::string("Making the ") + fsName + " file system");
    const os::FormatOutcome made = platform.formatter->FormatNewPartition(
        drive,
        os::PartitionLayout{plan.firstSector, plan.sectors, fileSystem, diskId,
                            pin ? pin->identity : std::string()},
        [](const std::string& line) { LogMessage(line); });
    report.partition = made.partition;
    if (!made.done)
        return fail(made.error);

    std::string checks;
    // Where the system itself placed the partition after reading the table again.
    if (made.startBytes && made.bytes) {
        if (*made.startBytes != plan.StartBytes() || *made.bytes != plan.Bytes())
            return fail("the system placed " + made.partition + " at byte " +
                        std::to_string(*made.startBytes) + " for " + std::to_string(*made.bytes) +
                        " bytes, not where it was written");
        if (*made.startBytes + *made.bytes + kEraseUnitBytes > plan.verifiedBytes)
            return fail("the system's partition ends past the verified area");
        checks += "\n  the system reads the new table: " + made.partition + " ends at byte " +
                  std::to_string(*made.startBytes + *made.bytes) + ", below the verified " +
                  std::to_string(plan.verifiedBytes);
    }
    say("Checking the table and the boundary");
    SectorIo io(*platform.drives, drive, plan.sectorSize);
    if (!io)
        return fail("the drive could not be opened again to check the boundary");
    if (const std::string why = CheckTable(io, plan); !why.empty())
        return fail(why);
    checks += "\n  the table read back from the drive holds one partition, " +
              Sectors(plan.firstSector, plan.sectors);
    for (const std::uint64_t sector : {last, last + 1})
        if (const std::string why = CheckSector(io, sector, plan.sectorSize, random); !why.empty())
            return fail(why);
    // A drive that wraps below the margin would have carried the blocks onto its start.
    if (const std::string why = CheckTable(io, plan); !why.empty())
        return fail("after the boundary blocks, " + why);
    checks += "\n  a block at the partition's last sector (" + std::to_string(last) +
              ") and one just past it, in the margin, read back as written; the table is "
              "unchanged";
    report.done = true;
    report.text = drive + " now holds one partition, " + made.partition + ", of " +
                  std::to_string(plan.Bytes()) + " bytes (" + FormatSize(plan.Bytes()) + ") with " +
                  (fat32 ? "a " : "an ") + fsName + " file system, ending " +
                  std::to_string(plan.verifiedBytes - plan.EndBytes()) +
                  " bytes below the end of the verified area." + checks;
    LogMessage(report.text);
    return report;
}

} // namespace corvane
