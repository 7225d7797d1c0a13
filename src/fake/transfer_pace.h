#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace corvane::fake {

// How long one direction of a drive (its reads or its writes) takes over a transfer. Real
// flash is slow in several ways at once: each transfer pays a fixed cost, larger for a jump to
// another place than for the next place in line; its bytes then move at a rate; the controller
// stops now and then to clean up (a stall every so many bytes); and many cheap drives drop to a
// crawl once a fast area is used up, counted in bytes moved or by position.
struct PaceModel {
    std::uint64_t rate = 0; // bytes a second; 0: the bytes take no time
    // The cost of a transfer that starts where the previous one in this direction ended, and of
    // one that starts elsewhere (a random transfer).
    std::chrono::nanoseconds sequentialLatency{0};
    std::chrono::nanoseconds randomLatency{0};
    // A stall of stallTime each time the bytes moved in this direction pass a multiple of
    // stallEvery (0: never).
    std::uint64_t stallEvery = 0;
    std::chrono::nanoseconds stallTime{0};
    // The bytes go at slowRate (above 0) once slowAfter bytes were moved in this direction in
    // all, and for any transfer that starts at or past the byte offset slowFrom.
    std::optional<std::uint64_t> slowAfter;
    std::optional<std::uint64_t> slowFrom;
    std::uint64_t slowRate = 0;

    bool operator==(const PaceModel&) const = default;
    bool Paced() const {
        return rate != 0 || sequentialLatency.count() != 0 || randomLatency.count() != 0 ||
               (stallEvery != 0 && stallTime.count() != 0) ||
               ((slowAfter || slowFrom) && slowRate != 0);
    }
};

// What one transfer takes.
struct TransferCost {
    std::chrono::nanoseconds time{0};
    bool stalled = false;
};

// The pace of one direction: counts what moves and prices each transfer. Safe to call from
// several threads.
class TransferPace {
public:
    explicit TransferPace(const PaceModel& model) : model_(model) {}

    // Counts a transfer of length bytes at offset and returns what it takes, at the rate of the
    // moment: the rate before these bytes count.
    TransferCost Take(std::uint64_t offset, std::uint64_t length);

    const PaceModel& Model() const { return model_; }

private:
    const PaceModel model_;
    std::mutex mutex_;
    std::uint64_t moved_ = 0;
    std::optional<std::uint64_t> next_; // where the previous transfer ended
};

} // namespace corvane::fake
