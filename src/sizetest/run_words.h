#pragma once
// What every host says of a run once it has ended: its verdict and the time it took. The
// terminal prints them; the Linux window keeps them on its status line.
#include <optional>
#include <string>

#include "sizetest/size_test_engine.h"

namespace corvane {

// A test's verdict as a script and a person read it.
enum class Verdict {
    Genuine,   // both passes clean
    Fake,      // data came back other than written: overwritten (wrap) or lost
    Faulty,    // the drive refused a write or a read
    Stopped,   // stopped by the user
    NotTested, // no test ran (declined, no sectors, no volume, no memory)
};

// "genuine", "fake", "faulty", "stopped", "not-tested".
const char* VerdictName(Verdict verdict);
Verdict VerdictOf(std::optional<SizeTestOutcome> outcome, std::optional<TestFailure> failure);

// A run's time taken: "0.05 s", "42.10 s", "3 min 05 s", "2 h 07 min".
std::string DurationText(double seconds);

} // namespace corvane
