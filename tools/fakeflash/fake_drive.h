#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "block_store.h"
#include "fake/counterfeit.h"
#include "fake/transfer_pace.h"

namespace corvane::fakeflash {

// What happens past the real capacity and the write cache's policies are the counterfeit
// model's, as in the simulated bay.
using fake::Beyond;
using fake::CachePolicy;

struct DriveModel {
    std::uint64_t size = 0; // the capacity the drive reports
    // The capacity it really has, real <= size. The medium stores whole sectors: below size,
    // a sector that real ends inside is past it.
    std::uint64_t real = 0;
    Beyond beyond = Beyond::Wrap;
    // The alias period of Wrap and Stale; 0 means the real capacity. An aliased position at or
    // past the real capacity (a period larger than it) holds nothing: writes there are dropped
    // and reads return the medium's initial content there.
    std::uint64_t wrap = 0;
    // Byte offsets where requests stop short: one that starts before such an offset and ends
    // after it moves only the bytes before it.
    std::vector<std::uint64_t> shortAt;
    std::size_t cacheUnits = 0; // 512-byte sectors of write cache, 0 for none
    // Fifo keeps a rewritten sector's place in line.
    CachePolicy cachePolicy = CachePolicy::Fifo;
    // The cache keeps only the writes the medium does not store (dropped past the real size).
    bool cacheLostOnly = false;
    // Keeps only the most recent this many bytes written, wherever they were written (a
    // remapping fake); 0 for none. Older data reads as zeros.
    std::uint64_t remap = 0;
    // A cache in RAM, as large as the drive, that answers reads of the writes the medium
    // drops (Lost) or of every write, none of which reaches the medium (All), until a power
    // cut (FakeDrive::RequestPowerCut) empties it.
    fake::VolatileCache volatileCache = fake::VolatileCache::None;
    // How long reads and writes take: rates, the cost of a transfer in line or elsewhere,
    // stalls, and a drop to a crawl past a point. The time is spent inside the request.
    fake::PaceModel readPace;
    fake::PaceModel writePace;
};

// A drive that reports `size` bytes and behaves past `real` as its model says. Safe to call
// from several threads: one request at a time is served.
class FakeDrive {
public:
    FakeDrive(const DriveModel& model, std::unique_ptr<BlockStore> store);

    // Every request is whole 512-byte sectors at a sector offset, as a block device's are;
    // anything else fails with -EINVAL.
    // Reads at `offset`; short at the end of the reported size and at the short offsets.
    // Returns the byte count or a negative errno value.
    long Read(std::uint64_t offset, std::span<std::uint8_t> out);
    // Writes at `offset`; short at the end of the reported size and at the short offsets,
    // -ENOSPC past the end. Returns the byte count or a negative errno value.
    long Write(std::uint64_t offset, std::span<const std::uint8_t> data);
    // Flushes the medium. Returns 0 or a negative errno value.
    int Flush();

    // The drive loses power, as when unplugged: its caches are empty from the next request
    // on. Only sets a flag, so a signal handler may call it.
    void RequestPowerCut() { powerCut_.store(true); }

    std::uint64_t Size() const { return model_.size; }
    std::uint64_t StoredBytes() const;

private:
    // The drive's medium as the counterfeit model addresses it: 512-byte sectors.
    class SectorMedium : public fake::Medium {
    public:
        explicit SectorMedium(BlockStore& store) : store_(store) {}
        int Read(std::uint64_t first, std::uint8_t* out, std::uint32_t count) override;
        int Write(std::uint64_t first, const std::uint8_t* data, std::uint32_t count) override;
        void Initial(std::uint64_t first, std::uint8_t* out, std::uint32_t count) const override;

    private:
        BlockStore& store_;
    };

    // The request's length after the end of the drive and the short offsets cut it.
    std::uint64_t Cut(std::uint64_t offset, std::uint64_t length) const;
    // A model result as the negative errno value FUSE takes.
    static long Errno(int result);

    DriveModel model_;
    std::unique_ptr<BlockStore> store_;
    SectorMedium medium_;
    fake::Counterfeit counterfeit_;
    fake::TransferPace readPace_;
    fake::TransferPace writePace_;
    mutable std::mutex mutex_;
    std::atomic<bool> powerCut_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
    // Takes a power cut asked for since the last request. Called with mutex_ held.
    void TakePowerCut();
};

} // namespace corvane::fakeflash
