/*
 * Simulates a counterfeit drive on top of a Medium. The AddressMap decides where each sector
 * lands, a write cache and a volatile cache hand recent writes back to reads, and an optional
 * RemapLog forgets all but the latest writes. Write sends stored runs to the medium and lost runs
 * to the caches as the model's scopes say, then records the span in the log. Read layers, in
 * order, the medium or the lost-sector fill, the log's forgotten runs, the volatile cache and then
 * the write cache, so later layers win. PowerCycle empties both caches but leaves the medium and
 * the log.
 */
#include "fake/counterfeit.h"

#include <cstring>

namespace corvane::fake {

// With VolatileCache::None the second cache is built with zero sectors.
Counterfeit::Counterfeit(const CounterfeitModel& model, Medium& medium)
    : model_(model), medium_(medium),
      cache_(model.cacheSectors, model.sectorSize, model.cachePolicy, model.cacheRewrite),
      volatile_(model.volatileCache == VolatileCache::None ? 0 : model.volatileSectors,
                model.sectorSize, CachePolicy::Fifo) {
    // The log exists only for a model with remapSectors set, so Read and Write skip it otherwise.
    if (model_.remapSectors)
        remap_.emplace(*model_.remapSectors);
}

int Counterfeit::Read(std::uint64_t first, std::uint32_t count, std::uint8_t* out) {
    // A failing span is rejected before any byte of out is written.
    if (model_.map.ReadFails(first, count))
        return kLostTransfer;
    const std::uint32_t sector = model_.sectorSize;
    int error = 0;
    model_.map.Runs(first, count, true,
                    [&](std::uint64_t at, std::optional<std::uint64_t> physical, std::uint64_t n) {
                        // After the first medium error the remaining runs are skipped, and the
                        // error is returned before the log or the caches are consulted.
                        if (error != 0)
                            return;
                        std::uint8_t* target = out + at * sector;
                        const auto sectors = static_cast<std::uint32_t>(n);
                        // A lost run reads as zeros for Zeros and otherwise as the initial content
                        // of its logical sector, not of any physical one.
                        if (physical)
                            error = medium_.Read(*physical, target, sectors);
                        else if (model_.map.beyond == Beyond::Zeros)
                            std::memset(target, 0, static_cast<std::size_t>(n) * sector);
                        else
                            medium_.Initial(first + at, target, sectors);
                    });
    if (error != 0)
        return error;
    // A remapping fake has kept only its most recent writes.
    if (remap_)
        remap_->Runs(first, count, [&](std::uint64_t at, std::uint64_t n, bool lost) {
            if (!lost)
                return;
            std::uint8_t* target = out + at * sector;
            if (model_.remapStale)
                medium_.Initial(first + at, target, static_cast<std::uint32_t>(n));
            else
                std::memset(target, 0, static_cast<std::size_t>(n) * sector);
        });
    // Recent writes come back from the caches, whatever the flash kept of them.
    volatile_.Serve(first, count, out);
    // Served last, the write cache overrides the volatile cache where both hold a sector.
    cache_.Serve(first, count, out);
    return 0;
}

int Counterfeit::Write(std::uint64_t first, std::uint32_t count, const std::uint8_t* in) {
    if (model_.map.WriteFails(first, count))
        return kLostTransfer;
    const std::uint32_t sector = model_.sectorSize;
    const bool lostOnly = model_.cacheScope == CacheScope::Lost;
    if (model_.volatileCache == VolatileCache::All) {
        // Nothing reaches the flash: the cache answers for every sector until power-off.
        for (std::uint64_t i = 0; i < count; ++i)
            volatile_.Put(first + i, in + i * sector);
        return 0;
    }
    const bool volatileLost = model_.volatileCache == VolatileCache::Lost;
    int error = 0;
    model_.map.Runs(first, count, false,
                    [&](std::uint64_t at, std::optional<std::uint64_t> physical, std::uint64_t n) {
                        if (error != 0)
                            return;
                        if (physical)
                            error = medium_.Write(*physical, in + at * sector,
                                                  static_cast<std::uint32_t>(n));
                        else {
                            // A lost run goes to the volatile cache only in Lost mode, and to the
                            // write cache only when its scope is Lost; with scope All the whole
                            // span is cached after the loop instead.
                            for (std::uint64_t i = 0; i < n && volatileLost; ++i)
                                volatile_.Put(first + at + i, in + (at + i) * sector);
                            for (std::uint64_t i = 0; i < n && lostOnly && cache_.Enabled(); ++i)
                                cache_.Put(first + at + i, in + (at + i) * sector);
                        }
                    });
    // On a medium error, runs written before the failure stay on the medium, but the write cache
    // and the remap log do not record the span.
    if (error != 0)
        return error;
    if (!lostOnly && cache_.Enabled())
        for (std::uint64_t i = 0; i < count; ++i)
            cache_.Put(first + i, in + i * sector);
    // Only a write that succeeded takes places in the log.
    if (remap_)
        remap_->Wrote(first, count);
    return 0;
}

void Counterfeit::PowerCycle() {
    cache_.Clear();
    volatile_.Clear();
}

} // namespace corvane::fake
