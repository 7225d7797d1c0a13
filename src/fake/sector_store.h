#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "fake/medium.h"

namespace corvane::fake {

// The sectors written to a fake's medium, kept sparse: extents keyed by their first sector.
// An extent whose bytes repeat one 4-byte group (a stamped test block, a zero fill) keeps only
// that group, and joins a neighbour of the same group, so a drive tested end to end costs a
// few dozen bytes per block; any other data keeps its bytes. Sectors never written read as the
// store's initial content: zeros, or bytes drawn from the sector number and a seed, the same
// at every read. Not locked: the drive that owns it locks.
class SectorStore : public Medium {
public:
    explicit SectorStore(std::uint32_t sectorSize, bool randomContent = false,
                         std::uint64_t seed = 0)
        : sectorSize_(sectorSize), random_(randomContent), seed_(seed) {}

    // count sectors from data at sector first; what was there before is replaced.
    int Write(std::uint64_t first, const std::uint8_t* data, std::uint32_t count) override;
    // count sectors at first into out.
    int Read(std::uint64_t first, std::uint8_t* out, std::uint32_t count) override;
    void Initial(std::uint64_t first, std::uint8_t* out, std::uint32_t count) const override;

    std::uint32_t SectorSize() const { return sectorSize_; }
    std::size_t Extents() const { return extents_.size(); }
    // The bytes kept whole (data that does not repeat one group).
    std::uint64_t DataBytes() const { return dataBytes_; }
    // The sector bytes the store keeps: the whole data and 4 for each repeating extent,
    // without the map.
    std::uint64_t KeptBytes() const { return dataBytes_ + 4 * patternExtents_; }

private:
    // 16 bytes: millions of them stay within a few hundred megabytes with their map nodes.
    struct Extent {
        std::uint32_t count = 0;
        std::uint32_t pattern = 0;             // the repeated group when bytes is null
        std::unique_ptr<std::uint8_t[]> bytes; // count sectors of data otherwise
    };
    using Extents_ = std::map<std::uint64_t, Extent>;
    void Cut(std::uint64_t first, std::uint64_t end);
    void Add(std::uint64_t first, Extent extent);
    Extents_::iterator Remove(Extents_::iterator it);
    // Joins the repeating extent at first with a neighbour of the same group on either side.
    void Join(std::uint64_t first);
    // count sectors of an extent from its sector offset on, as an extent of their own.
    Extent Slice(const Extent& extent, std::uint32_t offset, std::uint32_t count) const;

    std::uint32_t sectorSize_;
    bool random_;
    std::uint64_t seed_;
    Extents_ extents_;
    std::uint64_t dataBytes_ = 0;
    std::uint64_t patternExtents_ = 0;
};

} // namespace corvane::fake
