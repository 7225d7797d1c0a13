#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace corvane::fake {

// The pace of a drive's writes: so many bytes a second (0: as fast as the machine), and
// another rate once a number of bytes were written in all: a drive that slows down as it
// fills. Counts what is written; safe to call from several threads.
class WritePace {
public:
    WritePace(std::uint64_t rate, std::optional<std::uint64_t> slowAfter, std::uint64_t slowRate)
        : rate_(rate), slowAfter_(slowAfter), slowRate_(slowRate) {}

    // Counts a write of length bytes and returns what it takes at the rate of the moment: the
    // rate before these bytes count.
    std::chrono::microseconds Write(std::uint64_t length) {
        const std::uint64_t before = written_.fetch_add(length);
        const std::uint64_t rate = slowAfter_ && before >= *slowAfter_ ? slowRate_ : rate_;
        return std::chrono::microseconds(rate == 0 ? 0 : length * 1'000'000 / rate);
    }

private:
    const std::uint64_t rate_;
    const std::optional<std::uint64_t> slowAfter_;
    const std::uint64_t slowRate_;
    std::atomic<std::uint64_t> written_{0};
};

} // namespace corvane::fake
