#include "os/sim/sim_drive.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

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
    return reinterpret_cast<std::uintptr_t>(buffer) % sector == 0;
}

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
      realSectors_(config_.RealBytes() / config_.sector),
      periodSectors_(config_.period.value_or(0) / config_.sector),
      store_(config_.sector, config_.content == Content::Random, ContentSeed(config_.name)),
      cache_(config_.cacheSectors, config_.sector, config_.cachePolicy), plugged_(NextPlug()) {
    if (config_.remap)
        remap_.emplace(*config_.remap / config_.sector);
}

SimDrive::Opened SimDrive::Open(VolumeShare share) {
    std::lock_guard lock(mutex_);
    if (gone_)
        return {0, kSimErrorGone};
    if (lockHolder_)
        return {0, kSimErrorAccessDenied};
    if (unsharedHolder_ || (share == VolumeShare::None && openHandles_ > 0))
        return {0, kSimErrorSharing};
    const std::uint64_t id = nextId_++;
    ++openHandles_;
    if (share == VolumeShare::None)
        unsharedHolder_ = id;
    return {id, 0};
}

void SimDrive::Close(std::uint64_t id) {
    std::lock_guard lock(mutex_);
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
    if (lockHolder_ == id)
        return 0;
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
    if (offset % sector != 0 || length % sector != 0) {
        failure = Failed(kSimErrorBadParameter);
        return std::nullopt;
    }
    Span span{offset / sector, length / sector};
    if (span.count == 0)
        return span;
    if (span.first >= totalSectors_) {
        failure = Failed(kSimErrorBeyondEnd);
        return std::nullopt;
    }
    if (span.count > totalSectors_ - span.first)
        span.count = static_cast<std::uint32_t>(totalSectors_ - span.first);
    for (const SectorRange& r : config_.shortTransfers) {
        if (r.last >= span.first && r.first < span.first + span.count)
            span.count = static_cast<std::uint32_t>(std::max(r.first, span.first) - span.first);
    }
    if (Fails(span)) {
        failure = Failed(kSimErrorIo);
        return std::nullopt;
    }
    return span;
}

template <typename Fn> void SimDrive::Map(const Span& span, bool read, Fn&& fn) const {
    std::uint64_t done = 0;
    while (done < span.count) {
        std::uint64_t logical = span.first + done;
        std::uint64_t left = span.count - done;
        if (periodSectors_ != 0) {
            logical %= periodSectors_;
            left = std::min(left, periodSectors_ - logical);
        }
        std::uint64_t run = left;
        if (logical < realSectors_) {
            run = std::min(left, realSectors_ - logical);
            fn(done, std::optional<std::uint64_t>(logical), run);
        } else if (realSectors_ != 0 &&
                   (config_.beyond == Beyond::Wrap || (read && config_.beyond == Beyond::Stale))) {
            const std::uint64_t physical = logical % realSectors_;
            run = std::min(left, realSectors_ - physical);
            fn(done, std::optional<std::uint64_t>(physical), run);
        } else {
            fn(done, std::optional<std::uint64_t>(), run);
        }
        done += run;
    }
}

bool SimDrive::Fails(const Span& span) const {
    if (config_.beyond != Beyond::Error)
        return false;
    bool lost = false;
    Map(span, false, [&](std::uint64_t, std::optional<std::uint64_t> physical, std::uint64_t) {
        lost = lost || !physical;
    });
    return lost;
}

void SimDrive::Delay(bool write, std::uint32_t length) {
    std::chrono::microseconds wait(config_.delayMicroseconds);
    if (write) {
        const std::uint64_t before = bytesWritten_.fetch_add(length);
        const std::uint64_t rate = config_.slowAfter && before >= *config_.slowAfter
                                       ? config_.slowRate
                                       : config_.writeRate;
        if (rate != 0)
            wait += std::chrono::microseconds(std::uint64_t{length} * 1'000'000 / rate);
    }
    if (wait.count() != 0)
        std::this_thread::sleep_for(wait);
}

bool SimDrive::CountTransfer() {
    if (gone_)
        return false;
    if (config_.vanishAfter && transfers_ >= *config_.vanishAfter) {
        gone_ = true;
        return false;
    }
    ++transfers_;
    return true;
}

IoResult SimDrive::Read(std::uint64_t offset, void* buffer, std::uint32_t length) {
    Delay(false, length);
    std::lock_guard lock(mutex_);
    if (!CountTransfer())
        return Failed(kSimErrorGone);
    if (!Aligned(buffer, config_.sector))
        return Failed(kSimErrorBadParameter);
    IoResult failure;
    const std::optional<Span> span = Check(offset, length, failure);
    if (!span)
        return failure;
    if (Touches(config_.readErrors, span->first, span->count))
        return Failed(kSimErrorIo);
    if (config_.beyond == Beyond::ReadError && span->first + span->count > realSectors_)
        return Failed(kSimErrorIo);
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::uint32_t sector = config_.sector;
    Map(*span, true,
        [&](std::uint64_t at, std::optional<std::uint64_t> physical, std::uint64_t count) {
            std::uint8_t* target = out + at * sector;
            if (physical)
                store_.Read(*physical, target, static_cast<std::uint32_t>(count));
            else
                store_.Unwritten(span->first + at, target, static_cast<std::uint32_t>(count));
        });
    // A remapping fake has kept only its most recent writes.
    if (remap_)
        remap_->Runs(
            span->first, span->count, [&](std::uint64_t at, std::uint64_t count, bool lost) {
                if (!lost)
                    return;
                std::uint8_t* target = out + at * sector;
                if (config_.remapStale)
                    store_.Unwritten(span->first + at, target, static_cast<std::uint32_t>(count));
                else
                    std::memset(target, 0, static_cast<std::size_t>(count) * sector);
            });
    // Recent writes come back from the cache, whatever the flash kept of them.
    cache_.Serve(span->first, span->count, out);
    return IoResult{true, span->count * sector, 0};
}

IoResult SimDrive::Write(std::uint64_t offset, const void* buffer, std::uint32_t length) {
    Delay(true, length);
    std::lock_guard lock(mutex_);
    if (!CountTransfer())
        return Failed(kSimErrorGone);
    if (!Aligned(buffer, config_.sector))
        return Failed(kSimErrorBadParameter);
    IoResult failure;
    const std::optional<Span> span = Check(offset, length, failure);
    if (!span)
        return failure;
    if (Touches(config_.writeErrors, span->first, span->count))
        return Failed(kSimErrorIo);
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    const std::uint32_t sector = config_.sector;
    const bool cacheAll = config_.cacheScope == CacheScope::All;
    Map(*span, false,
        [&](std::uint64_t at, std::optional<std::uint64_t> physical, std::uint64_t count) {
            if (physical)
                store_.Write(*physical, in + at * sector, static_cast<std::uint32_t>(count));
            if (cache_.Enabled() && (cacheAll || !physical)) {
                for (std::uint64_t i = 0; i < count; ++i)
                    cache_.Put(span->first + at + i, in + (at + i) * sector);
            }
        });
    if (remap_)
        remap_->Wrote(span->first, span->count);
    return IoResult{true, span->count * sector, 0};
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
    return store_.Extents();
}

std::uint64_t SimDrive::StoredBytes() const {
    std::lock_guard lock(mutex_);
    return store_.DataBytes();
}

} // namespace corvane::os::sim
