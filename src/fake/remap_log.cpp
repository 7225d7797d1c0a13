#include "fake/remap_log.h"

#include <iterator>

namespace corvane::fake {

void RemapLog::Wrote(std::uint64_t first, std::uint64_t count) {
    if (count == 0)
        return;
    const std::uint64_t end = first + count;
    // Cut [first, end) out of the runs, keeping their parts outside it.
    auto it = runs_.upper_bound(first);
    if (it != runs_.begin() && std::prev(it)->second.end > first)
        --it;
    while (it != runs_.end() && it->first < end) {
        const std::uint64_t start = it->first;
        const Run run = it->second;
        it = runs_.erase(it);
        if (start < first)
            runs_.emplace(start, Run{first, run.at});
        if (run.end > end)
            it = runs_.emplace(end, Run{run.end, run.at + (end - start)}).first;
    }
    // A write that continues the run before it, in place and in the log, extends that run.
    auto before = runs_.lower_bound(first);
    if (before != runs_.begin()) {
        --before;
        Run& run = before->second;
        if (run.end == first && run.at + (run.end - before->first) == written_) {
            run.end = end;
            written_ += count;
            return;
        }
    }
    runs_.emplace(first, Run{end, written_});
    written_ += count;
}

} // namespace corvane::fake
