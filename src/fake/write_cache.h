#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

namespace corvane::fake {

// Which sector a full write cache gives up for a new one.
enum class CachePolicy {
    Fifo,   // the one written longest ago
    Lru,    // the one used longest ago: reads that it serves count as use
    Direct, // the one in the new sector's line: sector mod capacity
};

// Which writes the cache keeps.
enum class CacheScope {
    All,  // every write
    Lost, // only the writes the flash does not store (dropped past the real size)
};

// Where a first-in first-out cache puts a sector written again while it holds it. Both are
// seen in fakes, and the probe must empty either.
enum class CacheRewrite {
    Renews, // the newest: the write counts from its latest time
    Keeps,  // its old place in line: only its bytes change
};

// The small write cache of some fakes: the sectors it holds are served to reads, whatever the
// flash kept of them, so an immediate read-back passes even when the flash dropped the write.
// Holding no medium of its own, it loses nothing on eviction but the illusion. Not locked: the
// drive locks.
class WriteCache {
public:
    WriteCache(std::uint64_t capacitySectors, std::uint32_t sectorSize, CachePolicy policy,
               CacheRewrite rewrite = CacheRewrite::Renews);

    bool Enabled() const { return capacity_ != 0; }
    void Put(std::uint64_t sector, const std::uint8_t* data);
    // Copies the sectors of [first, first + count) that the cache holds over out.
    void Serve(std::uint64_t first, std::uint64_t count, std::uint8_t* out);

    // Drops every sector held: a cache in RAM keeps nothing once the drive loses power.
    void Clear();

    bool Holds(std::uint64_t sector) const;
    std::size_t Size() const;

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
    const CacheRewrite rewrite_;
    // Fifo and Lru: the sectors by number, and their order (oldest first).
    std::map<std::uint64_t, Entry> entries_;
    std::list<std::uint64_t> order_;
    // Direct: the filled lines.
    std::unordered_map<std::uint64_t, Line> lines_;
};

} // namespace corvane::fake
