#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

namespace corvane::os::sim {

// Which sector a full write cache gives up for a new one.
enum class CachePolicy {
    Fifo,   // the one written longest ago (writing a sector again makes it the newest)
    Lru,    // the one used longest ago: reads that it serves count as use
    Direct, // the one in the new sector's line: sector mod capacity
};

// Which writes the cache keeps.
enum class CacheScope {
    All,  // every write
    Lost, // only the writes the flash does not store (dropped past the real size)
};

// The write cache of a simulated drive: the sectors it holds are served to reads, whatever
// the flash kept of them. Not locked: the drive locks.
class SimWriteCache {
public:
    SimWriteCache(std::uint32_t capacitySectors, std::uint32_t sectorSize, CachePolicy policy);

    bool Enabled() const { return capacity_ != 0; }
    void Put(std::uint64_t sector, const std::uint8_t* data);
    // Copies the sectors of [first, first + count) that the cache holds over out.
    void Serve(std::uint64_t first, std::uint64_t count, std::uint8_t* out);

private:
    struct Entry {
        std::vector<std::uint8_t> data;
        std::list<std::uint64_t>::iterator order;
    };
    struct Line {
        std::uint64_t sector = 0;
        std::vector<std::uint8_t> data;
    };
    void Touch(Entry& entry, std::uint64_t sector);

    const std::uint64_t capacity_;
    const std::uint32_t sectorSize_;
    const CachePolicy policy_;
    // Fifo and Lru: the sectors by number, and their order (oldest first).
    std::map<std::uint64_t, Entry> entries_;
    std::list<std::uint64_t> order_;
    // Direct: the filled lines.
    std::unordered_map<std::uint64_t, Line> lines_;
};

} // namespace corvane::os::sim
