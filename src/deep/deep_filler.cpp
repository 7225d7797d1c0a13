#include "deep/deep_filler.h"

#include <algorithm>

namespace corvane::deep {

DeepFiller::DeepFiller(const IDeepBlocks& blocks, std::size_t bufferBytes)
    : blocks_(blocks), buffers_{AlignedBuffer(bufferBytes), AlignedBuffer(bufferBytes)} {
    if (!Ready())
        return;
    parts_ = std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1;
    for (std::uint32_t i = 0; i < parts_; ++i)
        threads_.emplace_back([this] { Work(); });
}

DeepFiller::~DeepFiller() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void DeepFiller::Fill(int slot, std::uint64_t first, std::uint32_t count) {
    {
        std::lock_guard lock(mutex_);
        jobs_[slot] = Job{first, count, ++asked_, 0, parts_};
    }
    changed_.notify_all();
}

const std::uint8_t* DeepFiller::Wait(int slot) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return jobs_[slot].left == 0; });
    return buffers_[slot].data();
}

void DeepFiller::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        auto open = [&](int s) { return jobs_[s].left != 0 && jobs_[s].taken < parts_; };
        changed_.wait(lock, [&] { return quit_ || open(0) || open(1); });
        if (quit_)
            return;
        int slot = open(0) ? 0 : 1;
        if (open(0) && open(1) && jobs_[1].order < jobs_[0].order)
            slot = 1;
        Job& job = jobs_[slot];
        const std::uint32_t part = job.taken++;
        // Part p of the job's blocks: an even share, the first parts one block more.
        const std::uint32_t base = job.count / parts_;
        const std::uint32_t extra = job.count % parts_;
        const std::uint32_t from = part * base + std::min(part, extra);
        const std::uint32_t count = base + (part < extra ? 1 : 0);
        const std::uint64_t first = job.first + from;
        std::uint8_t* out = buffers_[slot].data() + std::size_t{from} * kDeepBlockBytes;
        lock.unlock();
        for (std::uint32_t i = 0; i < count; ++i)
            blocks_.Seal(first + i, out + std::size_t{i} * kDeepBlockBytes);
        lock.lock();
        if (--jobs_[slot].left == 0)
            changed_.notify_all();
    }
}

} // namespace corvane::deep
