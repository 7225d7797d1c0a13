/*
 * Adapts the unit-based SectorStore to byte offsets and lengths. Each call maps its byte range to
 * the whole 512-byte units that cover it. Aligned requests go straight to the sector store.
 * Unaligned ones go through a temporary buffer of the covering units, and unaligned writes read
 * those units first and merge, so bytes outside the request keep their content.
 */
#include "memory_store.h"

#include <algorithm>
#include <vector>

namespace corvane::fakeflash {
namespace {

// The whole units that hold [offset, offset + length).
struct Units {
    std::uint64_t first;
    std::uint32_t count;
};

// Example: offset 700, length 600 gives first = 700 / 512 = 1 and end = (700 + 600 + 511) / 512 =
// 3, so count is 2: units 1 and 2, bytes 512 to 1535.
Units Covering(std::uint64_t offset, std::size_t length) {
    const std::uint64_t first = offset / MemoryStore::kUnit;
    const std::uint64_t end = (offset + length + MemoryStore::kUnit - 1) / MemoryStore::kUnit;
    return {first, static_cast<std::uint32_t>(end - first)};
}

// Both the start and the length must fall on unit boundaries; only then does the span map
// one-to-one onto units with no buffer.
bool Whole(std::uint64_t offset, std::size_t length) {
    return offset % MemoryStore::kUnit == 0 && length % MemoryStore::kUnit == 0;
}

} // namespace

int MemoryStore::Read(std::uint64_t offset, std::span<std::uint8_t> out) {
    const Units units = Covering(offset, out.size());
    if (Whole(offset, out.size()))
        return store_.Read(units.first, out.data(), units.count);
    // For offset 700 and length 600 the buffer is 1,024 bytes, and the copy takes 600 bytes
    // starting at 700 % 512 = 188.
    std::vector<std::uint8_t> whole(std::size_t{units.count} * kUnit);
    store_.Read(units.first, whole.data(), units.count);
    std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(offset % kUnit), out.size(),
                out.begin());
    return 0;
}

// Uses the same mapping as Read, but fills the buffer from the sector store's Initial rather than
// its Read.
void MemoryStore::Initial(std::uint64_t offset, std::span<std::uint8_t> out) const {
    const Units units = Covering(offset, out.size());
    if (Whole(offset, out.size())) {
        store_.Initial(units.first, out.data(), units.count);
        return;
    }
    std::vector<std::uint8_t> whole(std::size_t{units.count} * kUnit);
    store_.Initial(units.first, whole.data(), units.count);
    std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(offset % kUnit), out.size(),
                out.begin());
}

int MemoryStore::Write(std::uint64_t offset, std::span<const std::uint8_t> data) {
    // Needed before Covering: a zero length at an unaligned offset such as 700 still yields a
    // count of 1, which would read and rewrite a whole unit.
    if (data.empty())
        return 0;
    const Units units = Covering(offset, data.size());
    if (Whole(offset, data.size()))
        return store_.Write(units.first, data.data(), units.count);
    // Partial units at either end keep the bytes the write does not cover.
    std::vector<std::uint8_t> whole(std::size_t{units.count} * kUnit);
    // Read-modify-write: the covering units are loaded first so that the copy below replaces only
    // the written bytes.
    store_.Read(units.first, whole.data(), units.count);
    std::copy(data.begin(), data.end(),
              whole.begin() + static_cast<std::ptrdiff_t>(offset % kUnit));
    return store_.Write(units.first, whole.data(), units.count);
}

std::uint64_t MemoryStore::StoredBytes() const {
    // A map node with its extent is about 80 bytes on a 64-bit build.
    return store_.KeptBytes() + store_.Extents() * 80;
}

} // namespace corvane::fakeflash
