/*
 * Derives the figures of a deep run's report from its counts: a name for each verdict, the write
 * rate and byte totals. Each total multiplies tally counts by kDeepBlockBytes and adds tailBytes
 * only when tailClass puts the partial tail block in the same group. An unset tailClass adds
 * nothing.
 */
#include "deep/deep_result.h"

namespace corvane::deep {

const char* DeepVerdictName(DeepVerdict verdict) {
    switch (verdict) {
    case DeepVerdict::Genuine:
        return "genuine";
    case DeepVerdict::LosesData:
        return "loses data";
    case DeepVerdict::IoErrors:
        return "I/O errors";
    case DeepVerdict::Stopped:
        return "stopped";
    case DeepVerdict::Gone:
        return "drive gone";
    case DeepVerdict::Refused:
        // Refused breaks out to the return below, so it, and any value not listed, reads as
        // refused.
        break;
    }
    return "refused";
}

double DeepResult::WriteRate() const {
    return writeIoSeconds > 0
               ? static_cast<double>(blocksWritten) * kDeepBlockBytes / writeIoSeconds
               : 0;
}

std::uint64_t DeepResult::GoodBytes() const {
    return tally.Count(DeepClass::Good) * kDeepBlockBytes +
           (tailClass == DeepClass::Good ? tailBytes : 0);
}

std::uint64_t DeepResult::LostBytes() const {
    const bool tailLost = tailClass && IsDataLoss(*tailClass);
    return (tally.Count(DeepClass::Lost) + tally.Count(DeepClass::Alias) +
            tally.Count(DeepClass::Foreign)) *
               kDeepBlockBytes +
           (tailLost ? tailBytes : 0);
}

std::uint64_t DeepResult::DamagedBytes() const {
    const bool tailDamaged = tailClass == DeepClass::IoError || tailClass == DeepClass::WriteError;
    return (tally.Count(DeepClass::IoError) + tally.Count(DeepClass::WriteError)) *
               kDeepBlockBytes +
           (tailDamaged ? tailBytes : 0);
}

std::uint64_t DeepResult::GoodPrefixBytes() const {
    const std::uint64_t prefix = tally.GoodPrefix();
    // The tail counts only when the good prefix covers every whole block. With blocks 10 and
    // prefix 10 a good tail is added; with prefix 9 it is not.
    return prefix * kDeepBlockBytes +
           (prefix == blocks && tailClass == DeepClass::Good ? tailBytes : 0);
}

} // namespace corvane::deep
