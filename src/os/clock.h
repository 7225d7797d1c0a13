#pragma once
#include <chrono>

namespace corvane::os {

// The monotonic clock that timed measurements read: the machine's steady clock in the real
// program, a simulated one where simulated drives spend their time without waiting, so that a
// measurement of them is exact and fast.
class IMonotonicClock {
public:
    virtual ~IMonotonicClock() = default;
    // Time since an arbitrary start; never goes back.
    virtual std::chrono::nanoseconds Now() const = 0;
};

class SteadyClock : public IMonotonicClock {
public:
    std::chrono::nanoseconds Now() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

} // namespace corvane::os
