#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "deep/deep_blocks.h"

namespace corvane::deep {

// Blocks first to first + count - 1 that read back as one class.
struct BlockRange {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    DeepClass cls = DeepClass::Lost;
    bool operator==(const BlockRange&) const = default;
};

// The tally of a verify pass: how many blocks of each class, the bad blocks as merged ranges
// (a block that continues the last range with the same class joins it), and the good blocks
// from the start of the drive. Blocks are added in address order. Past kMaxRanges ranges the
// counts go on and further ranges are only counted, so a drive that fails every other block
// costs bounded memory.
class BlockTally {
public:
    static constexpr std::size_t kMaxRanges = 4096;

    void Add(std::uint64_t address, DeepClass cls);

    std::uint64_t Count(DeepClass cls) const { return counts_[static_cast<int>(cls)]; }
    std::uint64_t Blocks() const;
    // Good blocks before the first bad one (from block 0 on).
    std::uint64_t GoodPrefix() const { return goodPrefix_; }
    bool AllGood() const { return Blocks() == Count(DeepClass::Good); }
    const std::vector<BlockRange>& Ranges() const { return ranges_; }
    // Ranges that were not kept.
    std::uint64_t RangesLeftOut() const { return rangesLeftOut_; }

    // For a resumed run: the tally as it was saved.
    void Restore(const std::array<std::uint64_t, kDeepClasses>& counts, std::uint64_t goodPrefix,
                 bool prefixEnded, std::vector<BlockRange> ranges, std::uint64_t leftOut);
    const std::array<std::uint64_t, kDeepClasses>& Counts() const { return counts_; }
    bool PrefixEnded() const { return prefixEnded_; }

private:
    std::array<std::uint64_t, kDeepClasses> counts_{};
    std::uint64_t goodPrefix_ = 0;
    bool prefixEnded_ = false;
    std::vector<BlockRange> ranges_;
    std::uint64_t rangesLeftOut_ = 0;
    // Whether the last bad block was kept in ranges_ (a left-out range goes on being left out).
    bool lastKept_ = true;
    std::uint64_t lastBadEnd_ = 0;
    DeepClass lastBadClass_ = DeepClass::Good;
};

// The blocks whose write the drive refused, as merged ranges in address order: the samples and
// the verify pass tell by them a block that was never stored from one the drive lost. Blocks are
// added in address order (a run writes each once, in order; the tail after the last block is
// block `blocks`). Past kMaxRanges a new range joins the last one, the blocks between them
// included: the set stays a superset of the failed writes in bounded memory, and a block in it
// that reads back as written still counts as good (AfterFailedWrite).
class FailedWrites {
public:
    static constexpr std::size_t kMaxRanges = 4096;

    void Add(std::uint64_t first, std::uint64_t count);
    bool Contains(std::uint64_t block) const;
    // Whether any of blocks first to first + count - 1 is in the set.
    bool Touches(std::uint64_t first, std::uint64_t count) const;
    bool Empty() const { return ranges_.empty(); }
    // The ranges, of class WriteError.
    const std::vector<BlockRange>& Ranges() const { return ranges_; }
    // For a resumed run: the ranges as they were saved (in order, not overlapping).
    void Restore(std::vector<BlockRange> ranges) { ranges_ = std::move(ranges); }

private:
    std::vector<BlockRange> ranges_;
};

} // namespace corvane::deep
