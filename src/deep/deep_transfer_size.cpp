#include "deep/deep_transfer_size.h"

#include <algorithm>

namespace corvane::deep {
namespace {

// A candidate is timed over at least this long and this many bytes (8 MiB keeps every later
// transfer aligned to its size), and over no more than the most bytes.
constexpr double kTimedSeconds = 0.4;
constexpr std::uint64_t kLeastBytes = 8u << 20;
constexpr std::uint64_t kMostBytes = 256u << 20;
constexpr double kWithin = 0.98;

} // namespace

std::uint32_t TransferSizer::Next() const {
    return chosen_ != 0 ? chosen_ : candidate_;
}

void TransferSizer::Took(std::uint32_t bytes, double seconds) {
    // A transfer of another size (the one filled before the candidate changed, the short
    // last one) says nothing of the candidate.
    if (chosen_ != 0 || bytes != candidate_)
        return;
    Sample& s = samples_.back();
    s.bytes += bytes;
    s.seconds += seconds;
    const bool timed =
        s.bytes >= kLeastBytes && (s.seconds >= kTimedSeconds || s.bytes >= kMostBytes);
    if (!timed)
        return;
    if (candidate_ >= kMaxBytes)
        Choose();
    else {
        candidate_ *= 2;
        samples_.push_back(Sample{});
    }
}

void TransferSizer::Choose() {
    double best = 0;
    for (const Sample& s : samples_)
        if (s.seconds > 0)
            best = std::max(best, static_cast<double>(s.bytes) / s.seconds);
    std::uint32_t size = kMinBytes;
    for (const Sample& s : samples_) {
        const double rate = s.seconds > 0 ? static_cast<double>(s.bytes) / s.seconds : best;
        if (rate >= kWithin * best) {
            chosen_ = size;
            return;
        }
        size *= 2;
    }
    chosen_ = kMaxBytes;
}

} // namespace corvane::deep
