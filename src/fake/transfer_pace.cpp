/*
 * Prices each transfer in one direction of a simulated drive. Under the lock, Take adds the
 * transfer's bytes to the running count and decides whether it continues the previous transfer. It
 * then adds a latency, the time its bytes take at the fast or slow rate, and any stalls whose byte
 * multiples the count crosses.
 */
#include "fake/transfer_pace.h"

namespace corvane::fake {
namespace {

std::chrono::nanoseconds AtRate(std::uint64_t length, std::uint64_t rate) {
    if (rate == 0)
        return std::chrono::nanoseconds(0);
    // In two steps, so that a length of many gigabytes cannot overflow.
    const std::uint64_t whole = length / rate;
    const std::uint64_t rest = length % rate;
    // Example: 2,500 bytes at 1,000 bytes a second give whole 2 and rest 500, so 2e9 + 500e9 /
    // 1000 = 2.5e9 ns.
    return std::chrono::nanoseconds(whole * 1'000'000'000 + rest * 1'000'000'000 / rate);
}

} // namespace

TransferCost TransferPace::Take(std::uint64_t offset, std::uint64_t length) {
    std::lock_guard lock(mutex_);
    const PaceModel& m = model_;
    const std::uint64_t before = moved_;
    moved_ += length;
    // With no previous transfer, only a start at offset 0 counts as sequential.
    const bool sequential = next_ ? *next_ == offset : offset == 0;
    next_ = offset + length;

    TransferCost cost;
    cost.time = sequential ? m.sequentialLatency : m.randomLatency;
    const bool slow = m.slowRate != 0 && ((m.slowAfter && before >= *m.slowAfter) ||
                                          (m.slowFrom && offset >= *m.slowFrom));
    cost.time += AtRate(length, slow ? m.slowRate : m.rate);
    if (m.stallEvery != 0 && length != 0) {
        // Example: with stallEvery 100, before 250 and length 100, moved_ is 350, so 3 - 2 = 1
        // stall.
        const std::uint64_t stalls = moved_ / m.stallEvery - before / m.stallEvery;
        if (stalls != 0 && m.stallTime.count() != 0) {
            cost.time += m.stallTime * static_cast<std::int64_t>(stalls);
            cost.stalled = true;
        }
    }
    return cost;
}

} // namespace corvane::fake
