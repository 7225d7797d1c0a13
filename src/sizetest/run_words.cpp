/*
 * Turns a run's result into words that hosts print: VerdictOf folds an outcome and its failure
 * into a Verdict, VerdictName spells it, and DurationText formats the time taken.
 */
#include "sizetest/run_words.h"

#include <cstdio>

namespace corvane {
namespace {

// Output longer than 63 characters is cut off by snprintf.
std::string Printed(const char* format, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

} // namespace

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Genuine:
        return "genuine";
    case Verdict::Fake:
        return "fake";
    case Verdict::Faulty:
        return "faulty";
    case Verdict::Stopped:
        return "stopped";
    case Verdict::NotTested:
        return "not-tested";
    }
    // Reached only for a value outside the enum's named cases.
    return "not-tested";
}

// A reported failure is Fake only when it was a Mismatch; a reported failure with no failure kind
// recorded counts as Faulty.
Verdict VerdictOf(std::optional<SizeTestOutcome> outcome, std::optional<TestFailure> failure) {
    if (!outcome)
        return Verdict::NotTested;
    switch (*outcome) {
    case SizeTestOutcome::Genuine:
        return Verdict::Genuine;
    case SizeTestOutcome::Aborted:
        return Verdict::Stopped;
    case SizeTestOutcome::FailureReported:
        // Data that comes back other than written is what a fake does; a drive that refuses
        // its transfers is faulty (or gone).
        return failure && *failure == TestFailure::Mismatch ? Verdict::Fake : Verdict::Faulty;
    case SizeTestOutcome::NoBuffer:
    case SizeTestOutcome::NoVolume:
        return Verdict::NotTested;
    }
    return Verdict::NotTested;
}

std::string DurationText(double seconds) {
    // Negative values and NaN (whose comparison is false) both become 0.
    if (!(seconds >= 0))
        seconds = 0;
    if (seconds < 60)
        return Printed("%.2f s", seconds);
    // Above a minute, seconds are truncated: 185.4 gives "3 min 05 s", and 7650 gives 7650/3600 =
    // 2 h and 127 % 60 = 7, so "2 h 07 min".
    const auto whole = static_cast<unsigned long long>(seconds);
    if (whole < 3600)
        return Printed("%llu min %02llu s", whole / 60, whole % 60);
    return Printed("%llu h %02llu min", whole / 3600, whole / 60 % 60);
}

} // namespace corvane
