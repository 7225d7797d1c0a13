/*
 * Each thread keeps its own time counter, which Advance adds to and Now reads.
 */
#include "os/sim/sim_clock.h"

namespace corvane::os::sim {
namespace {

thread_local std::chrono::nanoseconds threadTime{0};

} // namespace

std::chrono::nanoseconds SimClock::Now() const {
    return threadTime;
}

void SimClock::Advance(std::chrono::nanoseconds time) {
    threadTime += time;
}

} // namespace corvane::os::sim
