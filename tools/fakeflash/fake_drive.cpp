#include "fake_drive.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace corvane::fakeflash {

FakeDrive::FakeDrive(const DriveModel& model, std::unique_ptr<BlockStore> store)
    : model_(model), period_(model.wrap != 0 ? model.wrap : model.real), store_(std::move(store)) {
    if (model_.cacheUnits != 0)
        cache_.emplace(model_.cacheUnits, model_.cachePolicy);
    if (model_.remap != 0)
        remap_.emplace(model_.remap / 512);
}

namespace {

constexpr std::uint64_t kSector = 512;

bool Aligned(std::uint64_t offset, std::size_t length) {
    return offset % kSector == 0 && length % kSector == 0;
}

} // namespace

std::uint64_t FakeDrive::Cut(std::uint64_t offset, std::uint64_t length) const {
    length = std::min(length, model_.size - offset);
    for (std::uint64_t at : model_.shortAt) {
        if (at > offset && at < offset + length)
            length = at - offset;
    }
    return length;
}

FakeDrive::Landing FakeDrive::Alias(std::uint64_t offset, std::uint64_t want) const {
    if (model_.beyond == Beyond::Zeros || model_.beyond == Beyond::Drop || period_ == 0)
        return {std::nullopt, want};
    const std::uint64_t aliased = offset % period_;
    const std::uint64_t toNextPeriod = period_ - aliased;
    if (aliased >= model_.real)
        return {std::nullopt, std::min(want, toNextPeriod)};
    return {aliased, std::min({want, toNextPeriod, model_.real - aliased})};
}

long FakeDrive::Read(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::lock_guard lock(mutex_);
    if (!Aligned(offset, out.size()))
        return -EINVAL;
    if (offset >= model_.size)
        return 0;
    const std::uint64_t length = Cut(offset, out.size());
    const std::uint64_t end = offset + length;
    if ((model_.beyond == Beyond::Error || model_.beyond == Beyond::ReadError) && end > model_.real)
        return -EIO;
    for (std::uint64_t pos = offset; pos < end;) {
        std::uint8_t* dst = out.data() + (pos - offset);
        std::uint64_t n = 0;
        std::optional<std::uint64_t> at;
        if (pos < model_.real) {
            n = std::min(end, model_.real) - pos;
            at = pos;
        } else {
            const Landing landing = Alias(pos, end - pos);
            n = landing.length;
            at = landing.position;
        }
        if (at) {
            if (const int err = store_->Read(*at, {dst, n}); err != 0)
                return -err;
        } else if (model_.beyond == Beyond::Zeros) {
            std::fill(dst, dst + n, std::uint8_t{0});
        } else {
            store_->Initial(pos, {dst, n});
        }
        pos += n;
    }
    if (remap_)
        remap_->Runs(offset / kSector, length / kSector,
                     [&](std::uint64_t at, std::uint64_t count, bool lost) {
                         if (lost)
                             std::fill_n(out.data() + at * kSector, count * kSector,
                                         std::uint8_t{0});
                     });
    if (cache_)
        cache_->Overlay(offset, out.first(static_cast<std::size_t>(length)));
    return static_cast<long>(length);
}

long FakeDrive::Write(std::uint64_t offset, std::span<const std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    if (!Aligned(offset, data.size()))
        return -EINVAL;
    if (data.empty())
        return 0;
    if (offset >= model_.size)
        return -ENOSPC;
    const std::uint64_t length = Cut(offset, data.size());
    const std::uint64_t end = offset + length;
    if (model_.beyond == Beyond::Error && end > model_.real)
        return -EIO;
    for (std::uint64_t pos = offset; pos < end;) {
        const std::uint8_t* src = data.data() + (pos - offset);
        std::uint64_t n = 0;
        std::optional<std::uint64_t> at;
        if (pos < model_.real) {
            n = std::min(end, model_.real) - pos;
            at = pos;
        } else if (model_.beyond == Beyond::Wrap) {
            const Landing landing = Alias(pos, end - pos);
            n = landing.length;
            at = landing.position;
        } else {
            n = end - pos; // dropped
        }
        if (at) {
            if (const int err = store_->Write(*at, {src, n}); err != 0)
                return -err;
        } else if (cache_ && model_.cacheLostOnly) {
            cache_->Write(pos, {src, n});
        }
        pos += n;
    }
    if (cache_ && !model_.cacheLostOnly)
        cache_->Write(offset, data.first(length));
    if (remap_)
        remap_->Wrote(offset / kSector, length / kSector);
    // The medium's own pace: the time these bytes take at the rate of the moment.
    const std::uint64_t rate = model_.slowAfter != 0 && bytesWritten_ >= model_.slowAfter
                                   ? model_.slowRate
                                   : model_.writeRate;
    bytesWritten_ += length;
    if (rate != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(length * 1'000'000 / rate));
    return static_cast<long>(length);
}

int FakeDrive::Flush() {
    std::lock_guard lock(mutex_);
    return -store_->Flush();
}

std::uint64_t FakeDrive::StoredBytes() const {
    std::lock_guard lock(mutex_);
    return store_->StoredBytes();
}

} // namespace corvane::fakeflash
