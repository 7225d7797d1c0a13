#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake/counterfeit.h"
#include "fake/sector_store.h"
#include "fake/transfer_pace.h"
#include "os/sim/sim_drive_config.h"
#include "os/volume.h"

namespace corvane::os::sim {

// The live state of one simulated drive: its stored sectors, which persist for the life of the
// bay, and its open handles. Every member locks, so a worker thread may read and write while
// another thread lists the drives.
class SimDrive {
public:
    explicit SimDrive(SimDriveConfig config);

    const SimDriveConfig& Config() const { return config_; }

    // Opens a handle with the sharing rules of Windows volumes: an unshared open fails while
    // any other handle is open, any open fails while an unshared handle or a lock is held.
    // Returns the handle's id, or the error code.
    struct Opened {
        std::uint64_t id = 0;
        std::uint32_t error = 0;
    };
    Opened Open(VolumeShare share);
    void Close(std::uint64_t id);
    // The volume lock of a handle: refused while another handle is open, or always when the
    // drive refuses locks.
    std::uint32_t Lock(std::uint64_t id);
    std::uint32_t Unlock(std::uint64_t id);
    // True once the drive has vanished: it is then no longer listed and every call fails.
    bool Gone() const { return gone_.load() || away_.load(); }
    // The drive is pulled out: it vanishes at once, open handles included.
    void Pull() { gone_.store(true); }
    // The drive is unplugged for a while (away) and plugged in again, keeping its flash. Its
    // caches lose what they held: power-off empties them.
    void SetAway(bool away);
    // What this drive is among every drive plugged in since the program started: a drive
    // pulled and plugged in again under its name is another one.
    std::string Identity() const;

    // Whole sectors at a byte offset, from or into a buffer aligned to the sector size (as a
    // raw volume without the system's cache needs; an unaligned buffer fails with "invalid
    // parameter"). A transfer that starts inside the volume and runs past its end is cut short
    // there, as is one that reaches a short-transfer sector; one that starts at or past the
    // end fails. Each transfer first waits the drive's delay (without holding the drive, so
    // others are not held up).
    IoResult Read(std::uint64_t offset, void* buffer, std::uint32_t length);
    IoResult Write(std::uint64_t offset, const void* buffer, std::uint32_t length);

    // Where the drive stalled, by the byte offset of the transfer that stalled.
    std::vector<std::uint64_t> Stalls(bool write) const;

    int OpenHandles() const;
    std::uint64_t Transfers() const;
    std::size_t StoredExtents() const;
    std::uint64_t StoredBytes() const;

private:
    // A transfer checked and cut to the volume: its first sector and sector count.
    struct Span {
        std::uint64_t first = 0;
        std::uint32_t count = 0;
    };
    std::optional<Span> Check(std::uint64_t offset, std::uint32_t length, IoResult& failure) const;
    // Counts a transfer; false (and the drive gone) once it has done its last one.
    bool CountTransfer();
    // Spends what a transfer takes: the drive's delay and its pace, on the bay's clock and,
    // unless the drive paces on the clock only, waiting.
    void Delay(bool write, std::uint64_t offset, std::uint32_t length);

    const SimDriveConfig config_;
    const std::uint64_t totalSectors_;
    mutable std::mutex mutex_;
    fake::SectorStore store_;
    // What the drive does besides storing, over store_.
    fake::Counterfeit counterfeit_;
    std::uint64_t nextId_ = 1;
    int openHandles_ = 0;
    std::optional<std::uint64_t> unsharedHolder_;
    std::optional<std::uint64_t> lockHolder_;
    std::atomic<bool> gone_{false};
    std::atomic<bool> away_{false};
    std::uint64_t transfers_ = 0;
    fake::TransferPace readPace_;
    fake::TransferPace writePace_;
    std::vector<std::uint64_t> readStalls_;
    std::vector<std::uint64_t> writeStalls_;
    const std::uint64_t plugged_;
};

} // namespace corvane::os::sim
