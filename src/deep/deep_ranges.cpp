/*
 * BlockTally counts the verify pass's blocks by class and tracks the run of good blocks from block
 * 0. It merges bad blocks of one class at consecutive addresses into ranges, up to kMaxRanges.
 * Restore rebuilds the merge state for a resumed run. FailedWrites keeps refused writes as sorted,
 * merged ranges, and Touches finds them by binary search.
 */
#include "deep/deep_ranges.h"

#include <algorithm>
#include <numeric>

namespace corvane::deep {

void BlockTally::Add(std::uint64_t address, DeepClass cls) {
    ++counts_[static_cast<int>(cls)];
    if (cls == DeepClass::Good) {
        if (!prefixEnded_)
            ++goodPrefix_;
        return;
    }
    prefixEnded_ = true;
    // counts_ already includes this block, so the drive's first block can never continue:
    // lastBadEnd_ starts at 0 and would otherwise match address 0. Example: Lost at 7 and then
    // Lost at 8 grow one range to count 2.
    const bool continues = Blocks() > 1 && lastBadEnd_ == address && lastBadClass_ == cls;
    lastBadEnd_ = address + 1;
    lastBadClass_ = cls;
    if (continues) {
        // A range that began past the cap is neither grown nor counted again.
        if (lastKept_)
            ++ranges_.back().count;
        return;
    }
    // The cap is checked only where a range starts, so a kept range may go on growing.
    lastKept_ = ranges_.size() < kMaxRanges;
    if (lastKept_)
        ranges_.push_back(BlockRange{address, 1, cls});
    else
        ++rangesLeftOut_;
}

std::uint64_t BlockTally::Blocks() const {
    return std::accumulate(counts_.begin(), counts_.end(), std::uint64_t{0});
}

void BlockTally::Restore(const std::array<std::uint64_t, kDeepClasses>& counts,
                         std::uint64_t goodPrefix, bool prefixEnded, std::vector<BlockRange> ranges,
                         std::uint64_t leftOut) {
    counts_ = counts;
    goodPrefix_ = goodPrefix;
    prefixEnded_ = prefixEnded;
    ranges_ = std::move(ranges);
    rangesLeftOut_ = leftOut;
    // A bad block right after the resume point continues the last kept range.
    lastKept_ = rangesLeftOut_ == 0;
    lastBadEnd_ = ranges_.empty() ? 0 : ranges_.back().first + ranges_.back().count;
    // With ranges left out, Good as the class never matches a bad block, so the next bad block
    // starts a new range.
    lastBadClass_ = ranges_.empty() || !lastKept_ ? DeepClass::Good : ranges_.back().cls;
}

void FailedWrites::Add(std::uint64_t first, std::uint64_t count) {
    if (count == 0)
        return;
    if (!ranges_.empty()) {
        // Continues or overlaps the last range, or there is no room for another one.
        BlockRange& last = ranges_.back();
        const std::uint64_t end = last.first + last.count;
        // With last {10, 5} (end 15), adding (15, 3) makes count 8. When the list is full, adding
        // (20, 2) makes count 12, which also takes in the good blocks 15 to 19.
        if (first <= end || ranges_.size() >= kMaxRanges) {
            last.count = std::max(end, first + count) - last.first;
            return;
        }
    }
    ranges_.push_back(BlockRange{first, count, DeepClass::WriteError});
}

bool FailedWrites::Contains(std::uint64_t block) const {
    return Touches(block, 1);
}

bool FailedWrites::Touches(std::uint64_t first, std::uint64_t count) const {
    // The last range starting before the blocks' end is the only one that can reach them.
    auto after =
        std::upper_bound(ranges_.begin(), ranges_.end(), first + count - 1,
                         [](std::uint64_t block, const BlockRange& r) { return block < r.first; });
    if (count == 0 || after == ranges_.begin())
        return false;
    const BlockRange& r = *(after - 1);
    return r.first + r.count > first;
}

} // namespace corvane::deep
