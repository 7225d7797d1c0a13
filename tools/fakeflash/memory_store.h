#pragma once
#include <cstddef>
#include <cstdint>

#include "block_store.h"
#include "fake/sector_store.h"

namespace corvane::fakeflash {

// A sparse medium in memory: the counterfeit model's sector store, in 512-byte units, taken
// at any byte offset. A unit that repeats one 4-byte group (what a size test stamps) costs a
// few bytes and joins its neighbours of the same group; units of zeros are not stored at all
// on a zeroed medium; any other unit keeps its bytes. A medium of random content holds, where
// nothing was written, bytes drawn from their unit and a seed: the same at every read, and
// never a size test's stamp.
class MemoryStore : public BlockStore {
public:
    static constexpr std::size_t kUnit = 512;

    MemoryStore() : MemoryStore(false, 0) {}
    // A medium whose unwritten bytes are random (seeded), or zeros.
    MemoryStore(bool randomContent, std::uint64_t seed) : store_(kUnit, randomContent, seed) {}

    int Read(std::uint64_t offset, std::span<std::uint8_t> out) override;
    void Initial(std::uint64_t offset, std::span<std::uint8_t> out) const override;
    int Write(std::uint64_t offset, std::span<const std::uint8_t> data) override;
    int Flush() override { return 0; }
    std::uint64_t StoredBytes() const override;

    std::size_t RunCount() const { return store_.Extents(); }
    // Bytes kept whole (repeating units keep none).
    std::uint64_t DataBytes() const { return store_.DataBytes(); }

private:
    fake::SectorStore store_;
};

} // namespace corvane::fakeflash
