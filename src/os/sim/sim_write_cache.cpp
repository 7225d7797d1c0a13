/*
 * Keeps copies of written sectors, which Serve lays over a read buffer. A capacity of 0 turns both
 * calls into no-ops. Direct uses one line per residue mod capacity. Fifo and Lru keep entries_
 * with order_, oldest first. Each entry holds its list iterator, so Touch moves it without
 * searching.
 */
#include "os/sim/sim_write_cache.h"

#include <cstring>

namespace corvane::os::sim {

SimWriteCache::SimWriteCache(std::uint32_t capacitySectors, std::uint32_t sectorSize,
                             CachePolicy policy)
    : capacity_(capacitySectors), sectorSize_(sectorSize), policy_(policy) {}

void SimWriteCache::Touch(Entry& entry, std::uint64_t sector) {
    order_.erase(entry.order);
    entry.order = order_.insert(order_.end(), sector);
}

void SimWriteCache::Put(std::uint64_t sector, const std::uint8_t* data) {
    if (capacity_ == 0)
        return;
    if (policy_ == CachePolicy::Direct) {
        Line& line = lines_[sector % capacity_];
        line.sector = sector;
        line.data.assign(data, data + sectorSize_);
        return;
    }
    // Rewriting a held sector replaces its data and makes it the newest under both Fifo and Lru.
    auto [it, added] = entries_.try_emplace(sector);
    it->second.data.assign(data, data + sectorSize_);
    if (added)
        it->second.order = order_.insert(order_.end(), sector);
    else
        Touch(it->second, sector);
    // At most one sector is added per call, so removing the oldest restores the limit.
    if (order_.size() > capacity_) {
        entries_.erase(order_.front());
        order_.pop_front();
    }
}

void SimWriteCache::Serve(std::uint64_t first, std::uint64_t count, std::uint8_t* out) {
    if (capacity_ == 0)
        return;
    if (policy_ == CachePolicy::Direct) {
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto it = lines_.find((first + i) % capacity_);
            if (it != lines_.end() && it->second.sector == first + i)
                std::memcpy(out + i * sectorSize_, it->second.data.data(), sectorSize_);
        }
        return;
    }
    // Only the held sectors in range are visited, in ascending order; sectors not held keep what
    // out already had.
    for (auto it = entries_.lower_bound(first); it != entries_.end() && it->first < first + count;
         ++it) {
        std::memcpy(out + (it->first - first) * sectorSize_, it->second.data.data(), sectorSize_);
        if (policy_ == CachePolicy::Lru)
            Touch(it->second, it->first);
    }
}

} // namespace corvane::os::sim
