#pragma once
#include <cstdint>
#include <optional>

#include "fake/address_map.h"
#include "fake/medium.h"
#include "fake/remap_log.h"
#include "fake/write_cache.h"

namespace corvane::fake {

// What a drive keeps in a cache that loses its contents at power-off, and serves to reads while
// it has power, so every test that reads back before the drive is unplugged passes.
enum class VolatileCache {
    None,
    Lost, // the writes the flash does not store (dropped past the real size)
    All,  // every write, which the flash never gets: the drive stores nothing lasting
};

// What a counterfeit drive does with the sectors it is given, besides storing them.
struct CounterfeitModel {
    std::uint32_t sectorSize = 512;
    AddressMap map;
    // Recent writes, by sector, served to reads until pushed out by later ones.
    std::uint64_t cacheSectors = 0;
    CachePolicy cachePolicy = CachePolicy::Fifo;
    CacheScope cacheScope = CacheScope::All;
    CacheRewrite cacheRewrite = CacheRewrite::Renews;
    // Keeps only the most recent this many sectors written, wherever they were written (a
    // remapping fake): a sector whose last write is older reads as zeros, or with remapStale
    // as what it held before it was ever written.
    std::optional<std::uint64_t> remapSectors;
    bool remapStale = false;
    // The volatile cache, and the sectors it holds at most (enough to hide a whole test of a
    // small drive: the drive's sectors).
    VolatileCache volatileCache = VolatileCache::None;
    std::uint64_t volatileSectors = 0;
};

// The transfer failed because of what lies past the real capacity (the medium's own errors
// are positive codes).
inline constexpr int kLostTransfer = -1;

// A counterfeit drive over its medium: where each sector lands, the write cache that hides
// lost writes, and the log of a remapping fake. Transfers are whole sectors that the drive
// around it has already checked against the size it claims. Not locked: that drive locks.
class Counterfeit {
public:
    Counterfeit(const CounterfeitModel& model, Medium& medium);

    // count sectors at first into out. Returns 0, kLostTransfer, or the medium's error code.
    int Read(std::uint64_t first, std::uint32_t count, std::uint8_t* out);
    // count sectors from in at first. Returns 0, kLostTransfer, or the medium's error code.
    int Write(std::uint64_t first, std::uint32_t count, const std::uint8_t* in);
    // The drive lost power (it was unplugged): the caches, held in RAM, are empty again.
    void PowerCycle();

private:
    const CounterfeitModel model_;
    Medium& medium_;
    WriteCache cache_;
    WriteCache volatile_;
    std::optional<RemapLog> remap_;
};

} // namespace corvane::fake
