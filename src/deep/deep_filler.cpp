#include "deep/deep_filler.h"

namespace corvane::deep {

DeepFiller::DeepFiller(const IDeepBlocks& blocks, std::size_t bufferBytes)
    : blocks_(blocks), buffers_{os::AlignedBuffer(bufferBytes), os::AlignedBuffer(bufferBytes)} {
    if (Ready())
        thread_ = std::thread([this] { Work(); });
}

DeepFiller::~DeepFiller() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void DeepFiller::Fill(int slot, std::uint64_t first, std::uint32_t count) {
    {
        std::lock_guard lock(mutex_);
        jobs_[slot] = Job{first, count, true};
    }
    changed_.notify_all();
}

const std::uint8_t* DeepFiller::Wait(int slot) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !jobs_[slot].pending; });
    return buffers_[slot].data();
}

void DeepFiller::Work() {
    std::unique_lock lock(mutex_);
    int next = 0;
    for (;;) {
        changed_.wait(lock, [&] { return quit_ || jobs_[0].pending || jobs_[1].pending; });
        if (quit_)
            return;
        // Jobs are taken in turn, so a slot asked for first is filled first.
        if (!jobs_[next].pending)
            next ^= 1;
        const Job job = jobs_[next];
        std::uint8_t* out = buffers_[next].data();
        lock.unlock();
        for (std::uint32_t i = 0; i < job.count; ++i)
            blocks_.Seal(job.first + i, out + std::size_t{i} * kDeepBlockBytes);
        lock.lock();
        jobs_[next].pending = false;
        changed_.notify_all();
        next ^= 1;
    }
}

} // namespace corvane::deep
