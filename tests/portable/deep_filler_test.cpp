// The filler's buffers hold every block of a fill, sealed once and in its place, whichever
// thread sealed it; a thread that waits for a buffer seals what no filler has started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "deep/deep_filler.h"

namespace corvane::deep {
namespace {

// Writes the address into the block's first bytes and counts the seals by thread. A filler
// thread seals nothing until the waiting thread has sealed a block, as on a machine whose cores
// are busy with the device: a fill of more chunks than there are fillers then leaves a chunk
// that only the waiting thread can seal. The fillers give up waiting after a while, so a waiting
// thread that never seals fails the test rather than hanging it.
class SlowFillers : public IDeepBlocks {
public:
    explicit SlowFillers(std::thread::id waiter)
        : waiter_(waiter), giveUp_(std::chrono::steady_clock::now() + std::chrono::seconds(20)) {}
    void Seal(std::uint64_t address, std::uint8_t* out) const override {
        if (std::this_thread::get_id() == waiter_) {
            ++byWaiter_;
        } else {
            while (byWaiter_ == 0 && std::chrono::steady_clock::now() < giveUp_)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++byFillers_;
        }
        std::memset(out, 0, kDeepBlockBytes);
        std::memcpy(out, &address, sizeof address);
    }
    std::optional<probe::OpenedBlock> Open(const std::uint8_t*, std::uint64_t) const override {
        return std::nullopt;
    }
    std::uint64_t SampleNumber(std::uint64_t index) const override { return index; }

    mutable std::atomic<std::uint64_t> byWaiter_{0};
    mutable std::atomic<std::uint64_t> byFillers_{0};

private:
    std::thread::id waiter_;
    std::chrono::steady_clock::time_point giveUp_;
};

TEST(DeepFiller, EveryBlockOfEveryFillIsSealedOnceInItsPlace) {
    SlowFillers blocks(std::this_thread::get_id());
    // Four whole chunks and a part of one: more chunks than the filler threads (one to four).
    constexpr std::uint32_t kMost = 300;
    DeepFiller filler(blocks, std::size_t{kMost} * kDeepBlockBytes);
    ASSERT_TRUE(filler.Ready());
    // Transfers of many chunks (the first, which the fillers cannot take whole), a chunk and one
    // block, less than a chunk, one block, and many chunks again, one after the other on the
    // two slots as the write pass asks for them.
    const std::uint32_t counts[] = {kMost, DeepFiller::kChunkBlocks + 1, 7, 1, kMost, 130};
    std::uint64_t first = 1000;
    std::uint64_t sealed = 0;
    int slot = 0;
    filler.Fill(slot, first, counts[0]);
    for (std::size_t i = 0; i < std::size(counts); ++i) {
        const std::uint8_t* data = filler.Wait(slot);
        const std::uint64_t next = first + counts[i];
        if (i + 1 < std::size(counts))
            filler.Fill(slot ^ 1, next, counts[i + 1]);
        for (std::uint32_t b = 0; b < counts[i]; ++b) {
            std::uint64_t address = 0;
            std::memcpy(&address, data + std::size_t{b} * kDeepBlockBytes, sizeof address);
            ASSERT_EQ(address, first + b) << "fill " << i << " block " << b;
        }
        sealed += counts[i];
        first = next;
        slot ^= 1;
    }
    EXPECT_EQ(blocks.byWaiter_ + blocks.byFillers_, sealed);
    // The first fill had a chunk that no filler could start, so the waiting thread sealed it.
    EXPECT_GT(blocks.byWaiter_, 0u);
}

} // namespace
} // namespace corvane::deep
