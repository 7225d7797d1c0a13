#pragma once
#include <chrono>

#include "os/clock.h"

namespace corvane::os::sim {

// The clock of the simulated bay: the time the calling thread has spent in the bay's drives,
// which advance it by what each transfer takes instead of (or as well as) waiting. Each thread
// keeps its own time, as each drive is tested by a thread of its own: drives tested at once do
// not slow each other down, as real drives on their own buses do not.
class SimClock : public IMonotonicClock {
public:
    std::chrono::nanoseconds Now() const override;
    // The calling thread spent this long in a drive.
    static void Advance(std::chrono::nanoseconds time);
};

} // namespace corvane::os::sim
