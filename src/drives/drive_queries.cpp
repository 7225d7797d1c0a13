/*
 * Queries a drive through os::IDriveSystem for its size, its free space and its first sectors.
 * GetDriveSize and GetDriveBytes both read the geometry, reject a zero sector size and store the
 * sector size in the caller's atomic. FormatFreeSpace yields a float byte count, which WholeBytes
 * turns back into an integer. ReadSectorsDirect opens the volume on every call, and
 * ProbeDriveStart calls it with shrinking sizes.
 */
#include "drives/drive_queries.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/aligned_buffer.h"
#include "drives/drive_texts.h"
#include "drives/panel_text.h"

namespace corvane {

std::uint64_t GetDriveSize(os::IDriveSystem& drives, const std::string& drive,
                           std::atomic<std::uint32_t>& sectorSize) {
    const std::optional<os::DiskGeometry> geometry = drives.Geometry(drive);
    // A geometry without a sector size would leave every caller dividing by zero; it counts
    // as unreadable.
    if (!geometry || geometry->bytesPerSector == 0)
        return 0;
    // Widened to 64 bits before the first multiply, so the 32-bit geometry fields cannot overflow
    // a 32-bit product. The sector size is stored only when the geometry is usable.
    const std::uint64_t size = std::uint64_t{geometry->bytesPerSector} * geometry->sectorsPerTrack *
                               geometry->tracksPerCylinder * geometry->cylinders;
    sectorSize.store(geometry->bytesPerSector);
    return size;
}

std::uint64_t GetDriveBytes(os::IDriveSystem& drives, const std::string& drive,
                            std::atomic<std::uint32_t>& sectorSize) {
    const std::optional<os::DiskGeometry> geometry = drives.Geometry(drive);
    if (!geometry || geometry->bytesPerSector == 0)
        return 0;
    const std::optional<std::uint64_t> length = drives.ByteLength(drive);
    if (!length)
        return 0;
    const std::uint64_t sector = geometry->bytesPerSector;
    sectorSize.store(geometry->bytesPerSector);
    // Rounded down to whole sectors: a length of 1000 with 512-byte sectors gives 512.
    return *length / sector * sector;
}

float FormatFreeSpace(os::IDriveSystem& drives, const std::string& root, std::string& text,
                      std::size_t bufferChars) {
    const os::DiskFreeSpace counts = drives.FreeSpace(root).value_or(os::DiskFreeSpace{});
    // Worked out in double: the three 32-bit counts overflow any 32- or 64-bit product.
    const auto bytes = static_cast<float>(static_cast<double>(counts.freeClusters) *
                                          counts.sectorsPerCluster * counts.bytesPerSector);
    text = FormatSizeFree(bytes);
    // The text is cut to bufferChars - 1 characters, as if a terminator must fit; a size of 0
    // leaves it empty.
    if (bufferChars == 0)
        text.clear();
    else if (text.size() > bufferChars - 1)
        text.resize(bufferChars - 1);
    return bytes;
}

std::uint64_t WholeBytes(float bytes) {
    // Written as !(bytes > 0) so that NaN, zero and negatives all give 0; values at or above 2^64
    // clamp to the largest uint64.
    if (!(bytes > 0.0f))
        return 0;
    constexpr double kTop = 18446744073709551616.0; // 2^64
    const double value = std::floor(static_cast<double>(bytes));
    if (value >= kTop)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

namespace {

constexpr std::uint32_t kMiB = 1024 * 1024;
constexpr std::uint32_t kProbeLargest = 24 * kMiB;

} // namespace

// Zeroes the buffer first. Returns -1 for a buffer that is too small, a length over INT32_MAX or a
// volume that will not open. Returns -2 when the seek to 0 fails, 0 when the read fails, and
// otherwise the bytes read.
std::int32_t ReadSectorsDirect(os::IDriveSystem& drives, const std::string& drive,
                               std::uint64_t firstSector, std::uint32_t sectorCount, void* buffer,
                               std::int32_t bufferLength, std::uint32_t sectorSize) {
    if (bufferLength > 0)
        std::memset(buffer, 0, static_cast<std::size_t>(bufferLength));
    const std::int64_t length = std::int64_t{sectorCount} * sectorSize;
    if (bufferLength < length || length > INT32_MAX)
        return -1;
    auto volume = drives.OpenVolume(drive, os::VolumeAccess::Read, os::VolumeShare::None);
    if (!volume)
        return -1;
    if (!volume->Seek(0))
        return -2;
    volume->Seek(firstSector * sectorSize);
    const os::IoResult read = volume->Read(buffer, static_cast<std::uint32_t>(length));
    return read.ok ? static_cast<std::int32_t>(read.bytes) : 0;
}

void ProbeDriveStart(os::IDriveSystem& drives, const std::string& drive, std::uint32_t sectorSize,
                     IMessageBoxHost& boxes) {
    if (sectorSize == 0)
        return;
    // Tries 24 MiB first, then 1 MiB less each time down to 1 MiB, and stops at the first read
    // that returns bytes. Sizes are rounded down to whole sectors, so with 4096-byte sectors the
    // 24 MiB try reads 6144 sectors. A failed allocation shows a box and moves on to the next
    // size.
    for (std::uint32_t size = kProbeLargest; size >= kMiB; size -= kMiB) {
        const std::uint32_t sectors = size / sectorSize;
        const std::size_t bytes = std::size_t{sectors} * sectorSize;
        AlignedBuffer buffer(bytes);
        if (!buffer && bytes != 0) {
            boxes.MessageBox(kProbeAllocFailedText, kProbeAllocFailedCaption, kMbOk);
            continue;
        }
        const std::int32_t read = ReadSectorsDirect(drives, drive, 0, sectors, buffer.data(),
                                                    static_cast<std::int32_t>(bytes), sectorSize);
        if (read > 0)
            return;
    }
}

} // namespace corvane
