/*
 * Keeps a sparse medium as a map of extents and produces the initial content of unwritten sectors.
 * Write first cuts the target span out of any extents it overlaps. It then stores one extent,
 * either a single repeating 4-byte group or a copy of the bytes, and merges a group extent with
 * equal neighbours. Read walks the extents that cover the span and fills the gaps from Initial.
 * Every insertion and erasure in the map goes through Add and Remove, which also update the byte
 * and extent counts.
 */
#include "fake/sector_store.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "fake/mix.h"

namespace corvane::fake {
namespace {

std::uint32_t Group(const std::uint8_t* data) {
    std::uint32_t group = 0;
    // The group is read in host byte order, and FillGroup writes it back the same way, so a stored
    // group reproduces its bytes.
    std::memcpy(&group, data, sizeof group);
    return group;
}

// True when length bytes repeat their first 4-byte group: each byte equals the one four
// before it, which one comparison of the bytes with themselves shifted by four tells.
bool Repeats(const std::uint8_t* data, std::size_t length) {
    // For example, "abcdabcd" compares bytes 0–3 with bytes 4–7 and matches. Any length up to 4
    // counts as repeating.
    return length <= 4 || std::memcmp(data, data + 4, length - 4) == 0;
}

// Fills length bytes (a multiple of 4) with group, doubling what is filled at each copy.
void FillGroup(std::uint8_t* out, std::size_t length, std::uint32_t group) {
    if (length == 0)
        return;
    std::memcpy(out, &group, 4);
    for (std::size_t done = 4; done < length;) {
        // Each copy doubles the filled prefix: 4, 8, 16 and so on, and the last copy takes only
        // what remains. A 512-byte sector takes seven copies after the first group.
        const std::size_t n = std::min(done, length - done);
        std::memcpy(out + done, out, n);
        done += n;
    }
}

} // namespace

void SectorStore::Initial(std::uint64_t first, std::uint8_t* out, std::uint32_t count) const {
    const std::size_t length = std::size_t{count} * sectorSize_;
    if (!random_) {
        std::memset(out, 0, length);
        return;
    }
    // Eight bytes at a time, each group a function of the seed, its sector and its place.
    const std::size_t perSector = sectorSize_ / 8;
    for (std::uint32_t s = 0; s < count; ++s) {
        // The value depends only on the seed, the sector number and the group's place, so the same
        // sector reads the same bytes at every call.
        const std::uint64_t base = Mix(seed_ ^ Mix(first + s));
        for (std::size_t i = 0; i < perSector; ++i) {
            const std::uint64_t value = Mix(base + i);
            std::memcpy(out + (std::size_t{s} * perSector + i) * 8, &value, 8);
        }
    }
}

void SectorStore::Add(std::uint64_t first, Extent extent) {
    // Only extents that keep bytes add to dataBytes_. A group extent counts once, as 4 bytes in
    // KeptBytes, whatever its length.
    if (extent.bytes)
        dataBytes_ += std::uint64_t{extent.count} * sectorSize_;
    else
        ++patternExtents_;
    extents_.emplace(first, std::move(extent));
}

SectorStore::Extents_::iterator SectorStore::Remove(Extents_::iterator it) {
    if (it->second.bytes)
        dataBytes_ -= std::uint64_t{it->second.count} * sectorSize_;
    else
        --patternExtents_;
    return extents_.erase(it);
}

SectorStore::Extent SectorStore::Slice(const Extent& extent, std::uint32_t offset,
                                       std::uint32_t count) const {
    Extent part;
    part.count = count;
    part.pattern = extent.pattern;
    if (extent.bytes) {
        const std::size_t length = std::size_t{count} * sectorSize_;
        // A slice of a group extent keeps just the group; only a byte extent copies its sector
        // range.
        part.bytes = std::make_unique<std::uint8_t[]>(length);
        std::memcpy(part.bytes.get(), extent.bytes.get() + std::size_t{offset} * sectorSize_,
                    length);
    }
    return part;
}

// Removes [first, end) from the store, keeping the parts of extents outside it.
void SectorStore::Cut(std::uint64_t first, std::uint64_t end) {
    // upper_bound finds the first extent starting after first. The one before it is included only
    // if it reaches past first, because it may straddle the cut.
    auto it = extents_.upper_bound(first);
    if (it != extents_.begin()) {
        auto before = std::prev(it);
        if (before->first + before->second.count > first)
            it = before;
    }
    while (it != extents_.end() && it->first < end) {
        const std::uint64_t start = it->first;
        const std::uint64_t stop = start + it->second.count;
        Extent old = std::move(it->second);
        it = Remove(it);
        // An extent straddling first keeps its head [start, first), and one straddling end keeps
        // its tail [end, stop). An extent that covers the whole cut yields both: [10, 20) cut by
        // [12, 15) becomes [10, 12) and [15, 20).
        if (start < first)
            Add(start, Slice(old, 0, static_cast<std::uint32_t>(first - start)));
        if (stop > end)
            Add(end, Slice(old, static_cast<std::uint32_t>(end - start),
                           static_cast<std::uint32_t>(stop - end)));
    }
}

void SectorStore::Join(std::uint64_t first) {
    auto it = extents_.find(first);
    // Joined extents must be adjacent group extents of the same group, and their summed count must
    // still fit the 32-bit field. A join that would pass that limit is skipped, and the extents
    // stay apart.
    const auto joins = [](const auto& left, const auto& right) {
        return !left->second.bytes && !right->second.bytes &&
               left->second.pattern == right->second.pattern &&
               left->first + left->second.count == right->first &&
               std::uint64_t{left->second.count} + right->second.count <=
                   std::numeric_limits<std::uint32_t>::max();
    };
    if (it != extents_.begin()) {
        auto before = std::prev(it);
        // After a merge with the left neighbour, the merged extent becomes it, so the right
        // neighbour is checked against the combined run.
        if (joins(before, it)) {
            before->second.count += it->second.count;
            Remove(it);
            it = before;
        }
    }
    auto after = std::next(it);
    if (after != extents_.end() && joins(it, after)) {
        it->second.count += after->second.count;
        Remove(after);
    }
}

int SectorStore::Write(std::uint64_t first, const std::uint8_t* data, std::uint32_t count) {
    if (count == 0)
        return 0;
    // Cutting first leaves the new extent as the only one covering its span, which Read's walk
    // relies on.
    Cut(first, first + count);
    const std::size_t length = std::size_t{count} * sectorSize_;
    Extent extent;
    extent.count = count;
    // Data that repeats its first group, such as a zero fill, is kept as the group alone. Because
    // Cut has already cleared the span, a dropped zero fill reads back as zeros from Initial.
    if (Repeats(data, length)) {
        extent.pattern = Group(data);
        // Zeros are what unwritten sectors of a zeroed store read: nothing to keep.
        if (extent.pattern == 0 && !random_)
            return 0;
    } else {
        extent.bytes = std::make_unique<std::uint8_t[]>(length);
        std::memcpy(extent.bytes.get(), data, length);
    }
    const bool repeats = !extent.bytes;
    Add(first, std::move(extent));
    // Only group extents are joined; adjacent byte extents stay separate.
    if (repeats)
        Join(first);
    return 0;
}

int SectorStore::Read(std::uint64_t first, std::uint8_t* out, std::uint32_t count) {
    const std::uint64_t end = first + count;
    // The same straddle lookup as in Cut, so an extent that begins before first is copied from its
    // middle.
    auto it = extents_.upper_bound(first);
    if (it != extents_.begin()) {
        auto before = std::prev(it);
        if (before->first + before->second.count > first)
            it = before;
    }
    std::uint64_t at = first; // the first sector not yet filled
    for (; it != extents_.end() && it->first < end; ++it) {
        const std::uint64_t from = std::max(first, it->first);
        const std::uint64_t to = std::min(end, it->first + it->second.count);
        // A gap before this extent, like one after the last extent, reads as initial content.
        if (from > at)
            Initial(at, out + (at - first) * sectorSize_, static_cast<std::uint32_t>(from - at));
        std::uint8_t* target = out + (from - first) * sectorSize_;
        const auto length = static_cast<std::size_t>((to - from) * sectorSize_);
        if (it->second.bytes) {
            std::memcpy(target, it->second.bytes.get() + (from - it->first) * sectorSize_, length);
        } else {
            FillGroup(target, length, it->second.pattern);
        }
        at = to;
    }
    if (end > at)
        Initial(at, out + (at - first) * sectorSize_, static_cast<std::uint32_t>(end - at));
    return 0;
}

} // namespace corvane::fake
