/*
 * Serves a fake drive's reads and writes one at a time under a single mutex. Each request first
 * takes a pending power cut, rejects misaligned requests, then clips its length at the reported
 * size and at the short offsets. It passes whole sectors to the counterfeit model, which reaches
 * the BlockStore through SectorMedium, and then sleeps for what the request's TransferPace
 * charges. A request that ends inside a sector can only arise at a reported size that is not a
 * multiple of 512; it goes through a whole-sector buffer. Model results become negative errno
 * values, and Flush and StoredBytes go straight to the store.
 */
#include "fake_drive.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace corvane::fakeflash {
namespace {

// The unit of every offset and length here, and the sector size the counterfeit model is given.
constexpr std::uint64_t kSector = 512;

bool Aligned(std::uint64_t offset, std::size_t length) {
    return offset % kSector == 0 && length % kSector == 0;
}

// Turns the byte-based DriveModel into the sector-based model. For a genuine drive of 1000 bytes,
// real becomes (1000+511)/512 = 2 sectors. For a fake with size 1000 and real 700, it is 700/512 =
// 1, so the sector that byte 700 falls in counts as past the real capacity.
fake::CounterfeitModel CounterfeitOf(const DriveModel& m) {
    fake::CounterfeitModel c;
    c.sectorSize = kSector;
    // The medium stores whole sectors. A genuine drive stores all it reports, a partial last
    // sector included; a fake's sector that the real capacity ends inside is past it, as a
    // sector that keeps only part of a write reads back wrong.
    c.map.real = m.real == m.size ? (m.size + kSector - 1) / kSector : m.real / kSector;
    c.map.beyond = m.beyond;
    // A wrap of 0 stays 0; the option parser only accepts multiples of 512 for it.
    c.map.alias = m.wrap / kSector;
    c.cacheSectors = m.cacheUnits;
    c.cachePolicy = m.cachePolicy;
    c.cacheScope = m.cacheLostOnly ? fake::CacheScope::Lost : fake::CacheScope::All;
    c.cacheRewrite = fake::CacheRewrite::Keeps;
    if (m.remap != 0)
        c.remapSectors = m.remap / kSector;
    c.volatileCache = m.volatileCache;
    // Covers every sector the drive reports, including a partial last one: a size of 1000 gives 2.
    c.volatileSectors = (m.size + kSector - 1) / kSector;
    return c;
}

// Spends what a transfer takes at the pace of the moment.
void Spend(fake::TransferPace& pace, std::uint64_t offset, std::uint64_t length) {
    // Runs with the mutex held, so the sleep also holds back other threads' requests.
    if (const fake::TransferCost cost = pace.Take(offset, length); cost.time.count() != 0)
        std::this_thread::sleep_for(cost.time);
}

} // namespace

int FakeDrive::SectorMedium::Read(std::uint64_t first, std::uint8_t* out, std::uint32_t count) {
    // Converts the sector number to a byte offset. Widening `count` before multiplying keeps a
    // large count from overflowing 32 bits.
    return store_.Read(first * kSector, {out, std::size_t{count} * kSector});
}

int FakeDrive::SectorMedium::Write(std::uint64_t first, const std::uint8_t* data,
                                   std::uint32_t count) {
    return store_.Write(first * kSector, {data, std::size_t{count} * kSector});
}

void FakeDrive::SectorMedium::Initial(std::uint64_t first, std::uint8_t* out,
                                      std::uint32_t count) const {
    store_.Initial(first * kSector, {out, std::size_t{count} * kSector});
}

// medium_ binds to *store_ and counterfeit_ to medium_, so the header must declare store_ before
// medium_ and medium_ before counterfeit_; in another order, one of them would bind to a member
// not yet built.
FakeDrive::FakeDrive(const DriveModel& model, std::unique_ptr<BlockStore> store)
    : model_(model), store_(std::move(store)), medium_(*store_),
      counterfeit_(CounterfeitOf(model), medium_), readPace_(model.readPace),
      writePace_(model.writePace) {}

long FakeDrive::Errno(int result) {
    // Model results are positive errno values, or kLostTransfer, which becomes EIO; e.g. 28
    // becomes -28.
    return result == fake::kLostTransfer ? -EIO : -result;
}

std::uint64_t FakeDrive::Cut(std::uint64_t offset, std::uint64_t length) const {
    // Callers have already made sure offset < size, so this cannot underflow. With offset 0,
    // length 8192 and shortAt {4096}, the length becomes 4096; a short offset equal to the start
    // does not cut, and of several, the nearest wins.
    length = std::min(length, model_.size - offset);
    for (std::uint64_t at : model_.shortAt) {
        if (at > offset && at < offset + length)
            length = at - offset;
    }
    return length;
}

void FakeDrive::TakePowerCut() {
    // exchange clears the flag as it reads it, so a cut asked for during a request is taken once,
    // at the next request.
    if (powerCut_.exchange(false))
        counterfeit_.PowerCycle();
}

long FakeDrive::Read(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::lock_guard lock(mutex_);
    TakePowerCut();
    // Alignment is checked before the size, so a misaligned read past the end still fails with
    // -EINVAL.
    if (!Aligned(offset, out.size()))
        return -EINVAL;
    // At or past the reported end, a read returns 0 bytes, i.e. end of file.
    if (offset >= model_.size)
        return 0;
    const std::uint64_t length = Cut(offset, out.size());
    // Rounds up: a length of 1000 needs 2 sectors.
    const auto sectors = static_cast<std::uint32_t>((length + kSector - 1) / kSector);
    int result = 0;
    if (length % kSector == 0) {
        result = counterfeit_.Read(offset / kSector, sectors, out.data());
    } else {
        // A size that ends inside a sector: the model reads whole sectors.
        std::vector<std::uint8_t> whole(std::size_t{sectors} * kSector);
        result = counterfeit_.Read(offset / kSector, sectors, whole.data());
        // Only `length` bytes are copied; the rest of `out` is left as it was.
        std::copy_n(whole.begin(), length, out.begin());
    }
    if (result != 0)
        return Errno(result);
    // Only successful transfers are charged, and only for the clipped length.
    Spend(readPace_, offset, length);
    return static_cast<long>(length);
}

long FakeDrive::Write(std::uint64_t offset, std::span<const std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    TakePowerCut();
    if (!Aligned(offset, data.size()))
        return -EINVAL;
    // An empty write returns 0 before the end check, even past the end.
    if (data.empty())
        return 0;
    if (offset >= model_.size)
        return -ENOSPC;
    const std::uint64_t length = Cut(offset, data.size());
    const auto sectors = static_cast<std::uint32_t>((length + kSector - 1) / kSector);
    int result = 0;
    if (length % kSector == 0) {
        result = counterfeit_.Write(offset / kSector, sectors, data.data());
    } else {
        // A size that ends inside a sector: its last sector keeps what lies past the size.
        std::vector<std::uint8_t> whole(std::size_t{sectors} * kSector);
        // Read-modify-write of the partial sector. For offset 0 and length 1000: sectors is 2 and
        // last is 1; sector 1 is read into the buffer's last 512 bytes, then 1000 bytes of data
        // are copied over the start, so bytes 1000 to 1023 keep their old content.
        const std::uint64_t last = offset / kSector + sectors - 1;
        if (counterfeit_.Read(last, 1, whole.data() + whole.size() - kSector) != 0)
            std::fill(whole.end() - kSector, whole.end(), std::uint8_t{0});
        std::copy_n(data.begin(), length, whole.begin());
        result = counterfeit_.Write(offset / kSector, sectors, whole.data());
    }
    if (result != 0)
        return Errno(result);
    Spend(writePace_, offset, length);
    return static_cast<long>(length);
}

int FakeDrive::Flush() {
    std::lock_guard lock(mutex_);
    // The store returns a positive errno value, which is negated for the caller; no pending power
    // cut is taken here.
    return -store_->Flush();
}

std::uint64_t FakeDrive::StoredBytes() const {
    std::lock_guard lock(mutex_);
    return store_->StoredBytes();
}

} // namespace corvane::fakeflash
