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

// Writes the address into the block's first bytes and counts the seals by thread; the filler
// threads take their time, as on a machine whose cores are busy with the device.
class SlowFillers : public IDeepBlocks {
public:
    explicit SlowFillers(std::thread::id waiter) : waiter_(waiter) {}
    void Seal(std::uint64_t address, std::uint8_t* out) const override {
        if (std::this_thread::get_id() == waiter_) {
            ++byWaiter_;
        } else {
            ++byFillers_;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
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
};

TEST(DeepFiller, EveryBlockOfEveryFillIsSealedOnceInItsPlace) {
    SlowFillers blocks(std::this_thread::get_id());
    constexpr std::uint32_t kMost = 300; // four whole chunks and a part of one
    DeepFiller filler(blocks, std::size_t{kMost} * kDeepBlockBytes);
    ASSERT_TRUE(filler.Ready());
    // Transfers of a chunk and one block, less than a chunk, one block, and many chunks, one
    // after the other on the two slots as the write pass asks for them.
    const std::uint32_t counts[] = {DeepFiller::kChunkBlocks + 1, 7, 1, kMost, kMost, 130};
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
    // The fillers sleep in every seal, so the waiting thread found chunks nobody had started.
    EXPECT_GT(blocks.byWaiter_, 0u);
}

} // namespace
} // namespace corvane::deep
