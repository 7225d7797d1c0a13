/*
 * Simulates one drive. Open, Close, Lock and Unlock keep Windows-style handle and lock state under
 * mutex_. Each Read or Write first spends its delay without the lock. It then counts the transfer,
 * checks buffer alignment and cuts the span, and tests the configured error ranges. Finally it
 * passes the sectors to the counterfeit model, which sits over the sector store. Pull, SetAway and
 * vanishAfter make every later transfer fail.
 */
#include "os/sim/sim_drive.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "os/sim/sim_clock.h"
#include "os/sim/sim_error_codes.h"

namespace corvane::os::sim {
namespace {

IoResult Failed(std::uint32_t error) {
    return IoResult{false, 0, error};
}

// The seed of a drive's initial content: its name's FNV-1a hash, so two drives differ and a
// drive reads the same in every run.
std::uint64_t ContentSeed(const std::string& name) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (unsigned char c : name)
        h = (h ^ c) * 0x100000001B3ULL;
    return h;
}

bool Aligned(const void* buffer, std::uint32_t sector) {
    // With 512-byte sectors, a buffer at 0x1000 passes, while one at 0x1008 leaves 8 and fails.
    return reinterpret_cast<std::uintptr_t>(buffer) % sector == 0;
}

// The drive's counterfeit behaviour in its own sectors.
fake::CounterfeitModel CounterfeitOf(const SimDriveConfig& c) {
    fake::CounterfeitModel m;
    m.sectorSize = c.sector;
    // These convert byte counts to sectors. For example, real of 1 GiB at 512-byte sectors gives
    // 2097152; no period gives 0.
    m.map.real = c.RealBytes() / c.sector;
    m.map.beyond = c.beyond;
    m.map.period = c.period.value_or(0) / c.sector;
    m.cacheSectors = c.cacheSectors;
    m.cachePolicy = c.cachePolicy;
    m.cacheScope = c.cacheScope;
    // A bay drive's cache counts a rewritten sector from its latest write.
    m.cacheRewrite = fake::CacheRewrite::Renews;
    if (c.remap)
        m.remapSectors = *c.remap / c.sector;
    m.remapStale = c.remapStale;
    m.volatileCache = c.volatileCache;
    m.volatileSectors = c.VolumeBytes() / c.sector;
    return m;
}

// The counter is shared by every drive and atomic, so drives built on different threads get
// distinct numbers starting at 1.
std::uint64_t NextPlug() {
    static std::atomic<std::uint64_t> plugs{0};
    return ++plugs;
}

} // namespace

std::string SimDrive::Identity() const {
    return "simulated " + config_.name + " plug " + std::to_string(plugged_) + " size " +
           std::to_string(config_.size);
}

SimDrive::SimDrive(SimDriveConfig config)
    : config_(std::move(config)), totalSectors_(config_.VolumeBytes() / config_.sector),
      store_(config_.sector, config_.content == Content::Random, ContentSeed(config_.name)),
      counterfeit_(CounterfeitOf(config_), store_), readPace_(config_.readPace),
      writePace_(config_.writePace), plugged_(NextPlug()) {}

SimDrive::Opened SimDrive::Open(VolumeShare share) {
    std::lock_guard lock(mutex_);
    if (gone_)
        return {0, kSimErrorGone};
    if (lockHolder_)
        return {0, kSimErrorAccessDenied};
    // An unshared holder blocks every open, and an unshared request fails while any handle is
    // open, so two unshared handles never coexist.
    if (unsharedHolder_ || (share == VolumeShare::None && openHandles_ > 0))
        return {0, kSimErrorSharing};
    // Ids start at 1 and are never reused, so the id 0 of a failed Opened names no handle.
    const std::uint64_t id = nextId_++;
    ++openHandles_;
    if (share == VolumeShare::None)
        unsharedHolder_ = id;
    return {id, 0};
}

void SimDrive::Close(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    // This runs on a gone drive too, so closing handles opened before a pull still lowers the
    // count.
    --openHandles_;
    if (unsharedHolder_ == id)
        unsharedHolder_.reset();
    if (lockHolder_ == id)
        lockHolder_.reset();
}

std::uint32_t SimDrive::Lock(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    if (gone_)
        return kSimErrorGone;
    if (config_.lockRefused)
        return kSimErrorAccessDenied;
    // A repeated Lock by the holder succeeds with nothing changed.
    if (lockHolder_ == id)
        return 0;
    // The locking handle itself may be open; a second open handle makes Lock refuse.
    if (lockHolder_ || openHandles_ > 1)
        return kSimErrorAccessDenied;
    lockHolder_ = id;
    return 0;
}

std::uint32_t SimDrive::Unlock(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    if (gone_)
        return kSimErrorGone;
    if (lockHolder_ != id)
        return kSimErrorNotLocked;
    lockHolder_.reset();
    return 0;
}

std::optional<SimDrive::Span> SimDrive::Check(std::uint64_t offset, std::uint32_t length,
                                              IoResult& failure) const {
    const std::uint32_t sector = config_.sector;
    // For example, offset 1000 with 512-byte sectors is misaligned and fails, whatever the length.
    if (offset % sector != 0 || length % sector != 0) {
        failure = Failed(kSimErrorBadParameter);
        return std::nullopt;
    }
    Span span{offset / sector, length / sector};
    // A zero-length transfer succeeds with no sectors, even at or past the end.
    if (span.count == 0)
        return span;
    if (span.first >= totalSectors_) {
        failure = Failed(kSimErrorBeyondEnd);
        return std::nullopt;
    }
    // With 100 sectors, a span of 5 sectors starting at 98 is cut to 2.
    if (span.count > totalSectors_ - span.first)
        span.count = static_cast<std::uint32_t>(totalSectors_ - span.first);
    // Range [50,60] cuts a span of 10 at 45 down to 5; a span starting at 52, inside it, gets 0.
    // Each range only shortens the count further.
    for (const SectorRange& r : config_.shortTransfers) {
        if (r.last >= span.first && r.first < span.first + span.count)
            span.count = static_cast<std::uint32_t>(std::max(r.first, span.first) - span.first);
    }
    return span;
}

void SimDrive::Delay(bool write, std::uint64_t offset, std::uint32_t length) {
    const fake::TransferCost cost = (write ? writePace_ : readPace_).Take(offset, length);
    const std::chrono::nanoseconds wait =
        std::chrono::microseconds(config_.delayMicroseconds) + cost.time;
    // Stalls reads these vectors from other threads, so recording one takes the lock.
    if (cost.stalled) {
        std::lock_guard lock(mutex_);
        (write ? writeStalls_ : readStalls_).push_back(offset);
    }
    SimClock::Advance(wait);
    if (wait.count() != 0 && !config_.paceOnClock)
        std::this_thread::sleep_for(wait);
}

void SimDrive::SetAway(bool away) {
    std::lock_guard lock(mutex_);
    // The caches empty as the drive leaves, so on return it reads what its flash kept.
    if (away)
        counterfeit_.PowerCycle();
    away_ = away;
}

bool SimDrive::CountTransfer() {
    // This is called with mutex_ held. A gone or away transfer is not counted.
    if (gone_ || away_)
        return false;
    // With vanishAfter 3, transfers 1 to 3 pass. The fourth finds transfers_ == 3 and marks the
    // drive gone; vanishAfter 0 fails the first.
    if (config_.vanishAfter && transfers_ >= *config_.vanishAfter) {
        gone_ = true;
        return false;
    }
    ++transfers_;
    return true;
}

IoResult SimDrive::Read(std::uint64_t offset, void* buffer, std::uint32_t length) {
    // The delay comes before every check, so a transfer that then fails still takes its time.
    Delay(false, offset, length);
    std::lock_guard lock(mutex_);
    if (!CountTransfer())
        return Failed(kSimErrorGone);
    if (!Aligned(buffer, config_.sector))
        return Failed(kSimErrorBadParameter);
    IoResult failure;
    const std::optional<Span> span = Check(offset, length, failure);
    if (!span)
        return failure;
    // Error ranges are tested on the cut span, so a short transfer that stops before a read-error
    // range succeeds.
    if (Touches(config_.readErrors, span->first, span->count))
        return Failed(kSimErrorIo);
    // Any nonzero answer from the model is an I/O error. On success, the reported bytes are those
    // of the cut span, possibly fewer than asked.
    if (counterfeit_.Read(span->first, span->count, static_cast<std::uint8_t*>(buffer)) != 0)
        return Failed(kSimErrorIo);
    return IoResult{true, span->count * config_.sector, 0};
}

IoResult SimDrive::Write(std::uint64_t offset, const void* buffer, std::uint32_t length) {
    Delay(true, offset, length);
    std::lock_guard lock(mutex_);
    if (!CountTransfer())
        return Failed(kSimErrorGone);
    if (!Aligned(buffer, config_.sector))
        return Failed(kSimErrorBadParameter);
    IoResult failure;
    const std::optional<Span> span = Check(offset, length, failure);
    if (!span)
        return failure;
    // Writes follow Read's order, with writeErrors and the model's write.
    if (Touches(config_.writeErrors, span->first, span->count))
        return Failed(kSimErrorIo);
    if (counterfeit_.Write(span->first, span->count, static_cast<const std::uint8_t*>(buffer)) != 0)
        return Failed(kSimErrorIo);
    return IoResult{true, span->count * config_.sector, 0};
}

std::vector<std::uint64_t> SimDrive::Stalls(bool write) const {
    std::lock_guard lock(mutex_);
    return write ? writeStalls_ : readStalls_;
}

int SimDrive::OpenHandles() const {
    std::lock_guard lock(mutex_);
    return openHandles_;
}

std::uint64_t SimDrive::Transfers() const {
    std::lock_guard lock(mutex_);
    return transfers_;
}

std::size_t SimDrive::StoredExtents() const {
    std::lock_guard lock(mutex_);
    // Transfers change the store under mutex_, so its counts are read under it too.
    return store_.Extents();
}

std::uint64_t SimDrive::StoredBytes() const {
    std::lock_guard lock(mutex_);
    return store_.KeptBytes();
}

} // namespace corvane::os::sim
