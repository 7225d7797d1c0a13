#pragma once
#include <algorithm>
#include <cstdint>
#include <map>

namespace corvane::fake {

// The memory of a drive that keeps only the most recent writes, wherever they were written:
// every sector written takes the next place in the drive's log, and a sector whose last write
// is more than `keep` sectors back in the log has lost its data. The log is kept as runs of
// sectors written one after another, so a sequential pass over a drive costs one run per
// transfer at most, and adjacent runs that continue each other are one. Not locked.
class RemapLog {
public:
    explicit RemapLog(std::uint64_t keepSectors) : keep_(keepSectors) {}

    // count sectors from first were written, in this order.
    void Wrote(std::uint64_t first, std::uint64_t count);
    // Calls fn(offset from first, count, lost) for the runs of [first, first + count) whose
    // data is kept (lost false: kept, or never written) or lost.
    template <typename Fn> void Runs(std::uint64_t first, std::uint64_t count, Fn&& fn) const;

    std::uint64_t Written() const { return written_; }
    std::size_t RunCount() const { return runs_.size(); }

private:
    struct Run {
        std::uint64_t end = 0; // one past the last sector
        std::uint64_t at = 0;  // the log place of the first sector
    };
    // The first log place still kept.
    std::uint64_t Horizon() const { return written_ > keep_ ? written_ - keep_ : 0; }

    std::uint64_t keep_;
    std::uint64_t written_ = 0;
    std::map<std::uint64_t, Run> runs_; // keyed by first sector
};

template <typename Fn>
void RemapLog::Runs(std::uint64_t first, std::uint64_t count, Fn&& fn) const {
    const std::uint64_t end = first + count;
    const std::uint64_t horizon = Horizon();
    std::uint64_t at = first; // the first sector not yet reported
    auto it = runs_.upper_bound(first);
    if (it != runs_.begin())
        --it;
    for (; it != runs_.end() && it->first < end && at < end; ++it) {
        const std::uint64_t from = std::max(at, it->first);
        const std::uint64_t to = std::min(end, it->second.end);
        if (to <= from)
            continue;
        if (from > at)
            fn(at - first, from - at, false);
        // Log places grow along a run: its sectors below the horizon come first.
        const std::uint64_t placeFrom = it->second.at + (from - it->first);
        const std::uint64_t lostUntil =
            horizon <= placeFrom ? from : std::min(to, from + (horizon - placeFrom));
        if (lostUntil > from)
            fn(from - first, lostUntil - from, true);
        if (to > lostUntil)
            fn(lostUntil - first, to - lostUntil, false);
        at = to;
    }
    if (end > at)
        fn(at - first, end - at, false);
}

} // namespace corvane::fake
