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
// speed as long as sealing is faster than the device. A buffer is sealed in parts by one thread
// for each processor but one (one to four threads): the processor left over keeps the thread
// that issues the writes, and the system's work for the device, from waiting for a core.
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
    // Waits until slot's fill has ended; its bytes stay put until the next Fill of the slot.
    const std::uint8_t* Wait(int slot);

private:
    struct Job {
        std::uint64_t first = 0;
        std::uint32_t count = 0;
        std::uint64_t order = 0; // jobs asked for earlier are sealed first
        std::uint32_t taken = 0; // parts handed to a thread
        std::uint32_t left = 0;  // parts not yet sealed; 0: the buffer is ready
    };
    void Work();

    const IDeepBlocks& blocks_;
    AlignedBuffer buffers_[2];
    std::mutex mutex_;
    std::condition_variable changed_;
    Job jobs_[2];
    std::uint32_t parts_ = 1;
    std::uint64_t asked_ = 0;
    bool quit_ = false;
    std::vector<std::thread> threads_;
};

} // namespace corvane::deep
