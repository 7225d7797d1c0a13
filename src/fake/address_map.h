#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>

namespace corvane::fake {

// What a read or write at or past the real capacity does.
enum class Beyond {
    Wrap,      // lands on the aliased sector (s mod the alias period): older data is overwritten
    Zeros,     // writes are discarded, reads return zeros
    Drop,      // writes are discarded, reads return what the drive held from the start
    Stale,     // writes are discarded, reads return the aliased sector: older data
    Error,     // the transfer fails with an I/O error
    ReadError, // writes are taken and discarded, reads fail with an I/O error
};

// Where a fake's addresses land, in sectors.
struct AddressMap {
    std::uint64_t real = 0; // sectors really stored, from 0
    Beyond beyond = Beyond::Wrap;
    // Every address repeats with this period first (0: none): sector s is sector s mod period,
    // which the real capacity and `beyond` then treat as any other. With real below it and
    // nothing aliased, a chain.
    std::uint64_t period = 0;
    // The period at which Wrap and Stale alias what lies past the real capacity (0: the real
    // capacity). An aliased sector at or past the real capacity holds nothing: a chain.
    std::uint64_t alias = 0;

    // Calls fn(offset in the span, physical sector, count) for each run of [first, first +
    // count) that the medium stores (for a read: serves), or fn with no physical sector for a
    // run that is lost.
    template <typename Fn>
    void Runs(std::uint64_t first, std::uint64_t count, bool read, Fn&& fn) const;
    // True when a read of the span fails because of what lies past the real capacity.
    bool ReadFails(std::uint64_t first, std::uint64_t count) const;
    // True when a write of the span fails because of what lies past the real capacity.
    bool WriteFails(std::uint64_t first, std::uint64_t count) const;

private:
    bool AnyLost(std::uint64_t first, std::uint64_t count) const;
};

template <typename Fn>
void AddressMap::Runs(std::uint64_t first, std::uint64_t count, bool read, Fn&& fn) const {
    const std::uint64_t aliasPeriod = alias != 0 ? alias : real;
    const bool aliases =
        aliasPeriod != 0 && (beyond == Beyond::Wrap || (read && beyond == Beyond::Stale));
    std::uint64_t done = 0;
    while (done < count) {
        std::uint64_t logical = first + done;
        std::uint64_t left = count - done;
        if (period != 0) {
            logical %= period;
            left = std::min(left, period - logical);
        }
        std::uint64_t run = left;
        if (logical < real) {
            run = std::min(left, real - logical);
            fn(done, std::optional<std::uint64_t>(logical), run);
        } else if (aliases) {
            const std::uint64_t aliased = logical % aliasPeriod;
            run = std::min(left, aliasPeriod - aliased);
            if (aliased < real) {
                run = std::min(run, real - aliased);
                fn(done, std::optional<std::uint64_t>(aliased), run);
            } else {
                fn(done, std::optional<std::uint64_t>(), run);
            }
        } else {
            fn(done, std::optional<std::uint64_t>(), run);
        }
        done += run;
    }
}

} // namespace corvane::fake
