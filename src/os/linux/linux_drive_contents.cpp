/*
 * Describes in one line what a device or image holds, reading it only through libblkid probes.
 * DriveContents first asks one probe for a partition table; when it finds one, each partition's
 * byte range is probed for a file system by a fresh probe in FileSystemAt, otherwise the whole
 * device is probed the same way. Every probe is owned by a Probe, so it is freed on each early
 * return.
 */
#include "os/linux/linux_drive_contents.h"

#include <blkid/blkid.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace corvane::os::linux_os {
namespace {

// Lets unique_ptr free a blkid probe with blkid_free_probe, so no return path in the probing
// functions leaks one.
struct ProbeDeleter {
    void operator()(blkid_probe probe) const { blkid_free_probe(probe); }
};
using Probe = std::unique_ptr<std::remove_pointer_t<blkid_probe>, ProbeDeleter>;

// Sizes as a person reads them on a package: decimal units.
std::string SizeText(std::uint64_t bytes) {
    char text[32];
    // Example: 58,000,000,000 bytes gives "58.0 GB", 1,500,000 gives "1.5 MB" and 999,999 gives
    // "999999 bytes".
    if (bytes >= 1000000000ULL)
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    else if (bytes >= 1000000ULL)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    return text;
}

std::string Value(blkid_probe probe, const char* name) {
    const char* value = nullptr;
    // A tag the probe did not find and a failed lookup both give empty, so a missing label simply
    // leaves it out.
    if (blkid_probe_lookup_value(probe, name, &value, nullptr) != 0 || value == nullptr)
        return {};
    return value;
}

// The file system of the bytes [offset, offset + size) of fd: "ext4 'Photos' 58.0 GB", or empty.
std::string FileSystemAt(int fd, std::uint64_t offset, std::uint64_t size) {
    Probe probe(blkid_new_probe());
    if (!probe || blkid_probe_set_device(probe.get(), fd, static_cast<blkid_loff_t>(offset),
                                         static_cast<blkid_loff_t>(size)) != 0)
        return {};
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL);
    // Only file system superblocks with type and label are sought, not a nested table, so the
    // result describes what fills this byte range.
    blkid_probe_enable_partitions(probe.get(), 0);
    // Nonzero means nothing found, an ambiguous result or an error; each gives empty.
    if (blkid_do_safeprobe(probe.get()) != 0)
        return {};
    const std::string type = Value(probe.get(), "TYPE");
    if (type.empty())
        return {};
    const std::string label = Value(probe.get(), "LABEL");
    return type + (label.empty() ? "" : " '" + label + "'") + " " + SizeText(size);
}

} // namespace

std::string DriveContents(int fd) {
    Probe probe(blkid_new_probe());
    if (!probe || blkid_probe_set_device(probe.get(), fd, 0, 0) != 0)
        return "its contents could not be read";
    // Size 0 above asks for the whole device; its length is kept for the whole-device probe when
    // no table turns up.
    const auto deviceSize = static_cast<std::uint64_t>(blkid_probe_get_size(probe.get()));
    blkid_probe_enable_superblocks(probe.get(), 0);
    blkid_probe_enable_partitions(probe.get(), 1);
    std::string text;
    const blkid_partlist parts = blkid_probe_get_partitions(probe.get());
    const blkid_parttable table = parts != nullptr ? blkid_partlist_get_table(parts) : nullptr;
    if (table != nullptr) {
        const char* type = blkid_parttable_get_type(table);
        text = std::string(type != nullptr ? type : "unknown") + " partition table";
        const int count = blkid_partlist_numof_partitions(parts);
        if (count == 0)
            text += " without partitions";
        for (int i = 0; i < count; ++i) {
            const blkid_partition part = blkid_partlist_get_partition(parts, i);
            // libblkid counts partitions in 512-byte sectors, whatever the device's own size.
            const auto start = static_cast<std::uint64_t>(blkid_partition_get_start(part)) * 512;
            const auto size = static_cast<std::uint64_t>(blkid_partition_get_size(part)) * 512;
            const std::string fs = FileSystemAt(fd, start, size);
            // The number is the partition's own number, not the index i, so a table with gaps
            // shows "; 5: ..." as the kernel would name it.
            text += "; " + std::to_string(blkid_partition_get_partno(part)) + ": " +
                    (fs.empty() ? "no known file system, " + SizeText(size) : fs);
        }
        return text;
    }
    const std::string fs = FileSystemAt(fd, 0, deviceSize);
    return fs.empty() ? "no partition table or file system found" : fs + " (no partition table)";
}

} // namespace corvane::os::linux_os
