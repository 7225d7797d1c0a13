/*
 * Holds the sectors of a simulated write cache and copies them over reads. Direct keeps one line
 * per sector mod capacity in lines_. Fifo and Lru keep entries_ by sector number and order_ oldest
 * first, and each entry holds its own iterator into order_, so Touch moves it to the back without
 * a search. A capacity of 0 makes Put, Serve and Holds do nothing.
 */
#include "fake/write_cache.h"

#include <cstring>

namespace corvane::fake {

WriteCache::WriteCache(std::uint64_t capacitySectors, std::uint32_t sectorSize, CachePolicy policy,
                       CacheRewrite rewrite)
    : capacity_(capacitySectors), sectorSize_(sectorSize), policy_(policy), rewrite_(rewrite) {}

void WriteCache::Touch(Entry& entry, std::uint64_t sector) {
    // Erasing one list node leaves every other entry's iterator valid.
    order_.erase(entry.order);
    entry.order = order_.insert(order_.end(), sector);
}

void WriteCache::Put(std::uint64_t sector, const std::uint8_t* data) {
    if (capacity_ == 0)
        return;
    if (policy_ == CachePolicy::Direct) {
        Line& line = lines_[sector % capacity_];
        line.sector = sector;
        line.data.assign(data, data + sectorSize_);
        return;
    }
    auto [it, added] = entries_.try_emplace(sector);
    it->second.data.assign(data, data + sectorSize_);
    if (added)
        it->second.order = order_.insert(order_.end(), sector);
    else if (policy_ == CachePolicy::Lru || rewrite_ == CacheRewrite::Renews)
        Touch(it->second, sector);
    // Each call adds at most one entry, so one eviction of the oldest restores the bound.
    if (order_.size() > capacity_) {
        entries_.erase(order_.front());
        order_.pop_front();
    }
}

void WriteCache::Serve(std::uint64_t first, std::uint64_t count, std::uint8_t* out) {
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
    // Walks only the held sectors inside the range, in sector order. Example: with first 10 and
    // count 4, a held sector 12 is copied to out + 2 * sectorSize.
    for (auto it = entries_.lower_bound(first); it != entries_.end() && it->first < first + count;
         ++it) {
        std::memcpy(out + (it->first - first) * sectorSize_, it->second.data.data(), sectorSize_);
        if (policy_ == CachePolicy::Lru)
            Touch(it->second, it->first);
    }
}

void WriteCache::Clear() {
    entries_.clear();
    order_.clear();
    lines_.clear();
}

bool WriteCache::Holds(std::uint64_t sector) const {
    if (capacity_ == 0)
        return false;
    if (policy_ == CachePolicy::Direct) {
        const auto it = lines_.find(sector % capacity_);
        return it != lines_.end() && it->second.sector == sector;
    }
    return entries_.count(sector) != 0;
}

std::size_t WriteCache::Size() const {
    return policy_ == CachePolicy::Direct ? lines_.size() : entries_.size();
}

} // namespace corvane::fake
