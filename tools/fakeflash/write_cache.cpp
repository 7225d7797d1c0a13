/*
 * Keeps whole 512-byte units the host wrote and patches them over later reads from the medium.
 * Write caches units it fully covers and drops those it covers in part. Overlay copies cached
 * bytes into a read buffer, and Drop removes a unit from the list, the index and, under Direct,
 * its line. The list orders eviction, the index maps each unit to its list node, and lineOwner_
 * records which unit holds each Direct line.
 */
#include "write_cache.h"

#include <algorithm>
#include <cstring>

namespace corvane::fakeflash {

void WriteCache::Drop(std::uint64_t unit) {
    auto found = index_.find(unit);
    if (found == index_.end())
        return;
    entries_.erase(found->second);
    index_.erase(found);
    if (policy_ == Policy::Direct)
        lineOwner_.erase(unit % capacity_);
}

void WriteCache::Write(std::uint64_t offset, std::span<const std::uint8_t> data) {
    if (capacity_ == 0 || data.empty())
        return;
    const std::uint64_t end = offset + data.size();
    for (std::uint64_t unit = offset / kUnit; unit * kUnit < end; ++unit) {
        const std::uint64_t start = unit * kUnit;
        // A unit cut by either end of the write is dropped. For example, offset 100 with 1000
        // bytes gives end 1100: unit 0 and unit 2 are dropped, and only unit 1 is cached, copied
        // from data byte 412.
        if (start < offset || start + kUnit > end) {
            Drop(unit);
            continue;
        }
        const std::uint8_t* src = data.data() + (start - offset);
        auto found = index_.find(unit);
        if (found != index_.end()) {
            std::memcpy(found->second->bytes.data(), src, kUnit);
            // FIFO keeps the unit's place in line; LRU makes it the newest.
            if (policy_ == Policy::Lru)
                entries_.splice(entries_.end(), entries_, found->second);
            continue;
        }
        // Direct never checks Size(), because each line holds one unit, so entries stay within
        // capacity_.
        if (policy_ == Policy::Direct) {
            const auto owner = lineOwner_.find(unit % capacity_);
            if (owner != lineOwner_.end())
                Drop(owner->second);
            lineOwner_[unit % capacity_] = unit;
        } else if (entries_.size() == capacity_) {
            index_.erase(entries_.front().unit);
            entries_.pop_front();
        }
        Entry& entry = entries_.emplace_back();
        entry.unit = unit;
        std::memcpy(entry.bytes.data(), src, kUnit);
        index_.emplace(unit, std::prev(entries_.end()));
    }
}

void WriteCache::Overlay(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (entries_.empty() || out.empty())
        return;
    const std::uint64_t end = offset + out.size();
    for (std::uint64_t unit = offset / kUnit; unit * kUnit < end; ++unit) {
        auto found = index_.find(unit);
        if (found == index_.end())
            continue;
        const std::uint64_t start = unit * kUnit;
        // Clip the copy to the read. For example, offset 700 with 100 bytes copies bytes 188..288
        // of unit 1.
        const std::uint64_t from = std::max(offset, start);
        const std::uint64_t to = std::min(end, start + kUnit);
        std::memcpy(out.data() + (from - offset), found->second->bytes.data() + (from - start),
                    to - from);
        if (policy_ == Policy::Lru)
            entries_.splice(entries_.end(), entries_, found->second);
    }
}

} // namespace corvane::fakeflash
