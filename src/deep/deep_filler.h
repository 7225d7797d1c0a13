#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "base/aligned_buffer.h"
#include "deep/deep_blocks.h"

namespace corvane::deep {

// Two transfer buffers and threads that seal blocks into one of them while the device writes
// the other: the cipher's work overlaps the device's, so the write pass goes at the device's
// speed as long as sealing is faster than the device. There is one filler thread for each
// processor but one (one to four): the processor left over keeps the thread that issues the
// writes, and the system's work for the device, from waiting for a core. A buffer is sealed in
// chunks that any filler takes in turn; a thread that waits for a buffer seals the chunks no
// filler has started yet itself, so on a busy machine, where a filler may wait for a core, the
// writer never sleeps while there is sealing it could do.
class DeepFiller {
public:
    DeepFiller(const IDeepBlocks& blocks, std::size_t bufferBytes);
    ~DeepFiller();
    DeepFiller(const DeepFiller&) = delete;
    DeepFiller& operator=(const DeepFiller&) = delete;

    // False when the buffers could not be allocated.
    bool Ready() const { return buffers_[0] && buffers_[1]; }
    // Starts sealing count blocks from address first into buffer slot (0 or 1), which must not
    // be filling already.
    void Fill(int slot, std::uint64_t first, std::uint32_t count);
    // Seals what no filler has started of slot's fill, then waits until the fill has ended;
    // the slot's bytes stay put until its next Fill.
    const std::uint8_t* Wait(int slot);

    // Blocks a thread takes at a time: small beside a transfer, so the waiting thread finds work
    // to share, and large beside the lock's cost (256 KiB: tens of microseconds of sealing).
    static constexpr std::uint32_t kChunkBlocks = 64;

private:
    struct Job {
        std::uint64_t first = 0;
        std::uint32_t count = 0;
        std::uint64_t order = 0;  // jobs asked for earlier are sealed first
        std::uint32_t chunks = 0; // chunks of the job
        std::uint32_t taken = 0;  // chunks handed to a thread
        std::uint32_t left = 0;   // chunks not yet sealed; 0: the buffer is ready
    };
    void Work();
    // Seals the job's next chunk with the lock held on entry and on return (released while
    // sealing).
    void SealChunk(std::unique_lock<std::mutex>& lock, int slot);

    const IDeepBlocks& blocks_;
    AlignedBuffer buffers_[2];
    std::mutex mutex_;
    std::condition_variable changed_;
    Job jobs_[2];
    std::uint64_t asked_ = 0;
    bool quit_ = false;
    std::vector<std::thread> threads_;
};

} // namespace corvane::deep
