/*
 * Sealing for the write pass is shared between filler threads and the caller of Wait, around two
 * buffer slots. Fill posts a job for a slot and wakes the fillers. Work and Wait both take the
 * job's chunks through SealChunk, one chunk per call. Wait returns once the slot's last chunk is
 * sealed. jobs_, asked_ and quit_ are shared under mutex_, and each slot needs Fill before its
 * Wait.
 */
#include "deep/deep_filler.h"

#include <algorithm>

namespace corvane::deep {

DeepFiller::DeepFiller(const IDeepBlocks& blocks, std::size_t bufferBytes)
    : blocks_(blocks), buffers_{AlignedBuffer(bufferBytes), AlignedBuffer(bufferBytes)} {
    if (!Ready())
        return;
    // hardware_concurrency may report 0, so the clamp comes before the subtraction. With 8 cores
    // this gives 5 - 1 = 4 fillers, and with 0 it gives 2 - 1 = 1.
    const std::uint32_t threads = std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1;
    for (std::uint32_t i = 0; i < threads; ++i)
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
        // Rounds up: 200 blocks make 4 chunks of 64, 64, 64 and 8.
        const std::uint32_t chunks = (count + kChunkBlocks - 1) / kChunkBlocks;
        // No blocks: no chunks, and the buffer is ready at once.
        jobs_[slot] = Job{first, count, ++asked_, chunks, 0, chunks};
    }
    changed_.notify_all();
}

const std::uint8_t* DeepFiller::Wait(int slot) {
    std::unique_lock lock(mutex_);
    while (jobs_[slot].taken < jobs_[slot].chunks)
        SealChunk(lock, slot);
    // Every chunk is taken by now, but fillers may still be sealing theirs.
    changed_.wait(lock, [&] { return jobs_[slot].left == 0; });
    return buffers_[slot].data();
}

void DeepFiller::SealChunk(std::unique_lock<std::mutex>& lock, int slot) {
    Job& job = jobs_[slot];
    // taken advances under the lock, so each chunk goes to exactly one thread.
    const std::uint32_t chunk = job.taken++;
    const std::uint32_t from = chunk * kChunkBlocks;
    const std::uint32_t count = std::min(kChunkBlocks, job.count - from);
    const std::uint64_t first = job.first + from;
    std::uint8_t* out = buffers_[slot].data() + std::size_t{from} * kDeepBlockBytes;
    // Sealing runs unlocked so other threads can take the next chunks; each chunk writes its own
    // stretch of the buffer.
    lock.unlock();
    for (std::uint32_t i = 0; i < count; ++i)
        blocks_.Seal(first + i, out + std::size_t{i} * kDeepBlockBytes);
    lock.lock();
    if (--jobs_[slot].left == 0)
        changed_.notify_all();
}

void DeepFiller::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        auto open = [&](int s) { return jobs_[s].taken < jobs_[s].chunks; };
        changed_.wait(lock, [&] { return quit_ || open(0) || open(1); });
        if (quit_)
            return;
        int slot = open(0) ? 0 : 1;
        // With both slots open, the job asked for earlier goes first, since the writer needs that
        // buffer sooner.
        if (open(0) && open(1) && jobs_[1].order < jobs_[0].order)
            slot = 1;
        SealChunk(lock, slot);
    }
}

} // namespace corvane::deep
