/*
 * Describes, for each kind of test, which blocks it wrote and how to recognise them when read
 * back, all behind one IWrittenBlocks interface: a count, a block size, each block's byte offset
 * and a check of a read buffer. Size-test blocks sit at a fixed step and carry a stamp. Probe
 * sectors sit at listed sectors and must open with the secret to their own address and sequence.
 * Deep blocks lie end to end, and speed windows are runs of 4 KiB fill blocks at given places. The
 * factories at the end hand each one out as a shared read-only object.
 */
#include "hosts/cli/cli_written_blocks.h"

#include <cstring>

#include "sizetest/block_stamp.h"
#include "speed/speed_engine.h"

namespace corvane::cli {
namespace {

class SizeTestBlocks : public IWrittenBlocks {
public:
    SizeTestBlocks(std::uint64_t count, std::uint64_t step, std::uint32_t blockSectors,
                   std::uint32_t sectorSize)
        : count_(count), step_(step), blockSectors_(blockSectors), sectorSize_(sectorSize) {}

    std::uint64_t Count() const override { return count_; }
    std::uint32_t BlockBytes() const override { return blockSectors_ * sectorSize_; }
    // Offsets are in bytes, built from the step in sectors: block 3 with a step of 2048 sectors of
    // 512 bytes starts at 3 × 2048 × 512 = 3145728.
    std::uint64_t Offset(std::uint64_t index) const override { return index * step_ * sectorSize_; }
    bool ReadsAsWritten(std::uint64_t index, const std::uint8_t* data) const override {
        // The stamp is checked against the block's first sector, index × step. A zero or false
        // result from CheckBlockStamp counts as a match.
        return !CheckBlockStamp(data, BlockBytes(), index * step_);
    }

private:
    std::uint64_t count_;
    std::uint64_t step_;
    std::uint32_t blockSectors_;
    std::uint32_t sectorSize_;
};

class ProbeSectors : public IWrittenBlocks {
public:
    ProbeSectors(const probe::ProbeSecret& secret, std::uint32_t sectorSize,
                 std::vector<probe::WrittenSector> sectors)
        : secret_(secret), sectorSize_(sectorSize), sectors_(std::move(sectors)) {}

    std::uint64_t Count() const override { return sectors_.size(); }
    std::uint32_t BlockBytes() const override { return sectorSize_; }
    std::uint64_t Offset(std::uint64_t index) const override {
        return sectors_[static_cast<std::size_t>(index)].sector * sectorSize_;
    }
    bool ReadsAsWritten(std::uint64_t index, const std::uint8_t* data) const override {
        const std::optional<probe::OpenedBlock> opened =
            probe::OpenProbeSector(secret_, data, sectorSize_);
        const probe::WrittenSector& written = sectors_[static_cast<std::size_t>(index)];
        // A sector matches only if it opens with the secret and names both the address and the
        // sequence it was written with, so an older or misplaced copy fails.
        return opened && opened->address == written.sector && opened->sequence == written.sequence;
    }

private:
    probe::ProbeSecret secret_;
    std::uint32_t sectorSize_;
    std::vector<probe::WrittenSector> sectors_;
};

class DeepBlocks : public IWrittenBlocks {
public:
    DeepBlocks(std::shared_ptr<const deep::IDeepBlocks> blocks, std::uint64_t count)
        : blocks_(std::move(blocks)), count_(count) {}

    std::uint64_t Count() const override { return count_; }
    std::uint32_t BlockBytes() const override { return deep::kDeepBlockBytes; }
    std::uint64_t Offset(std::uint64_t index) const override {
        return index * deep::kDeepBlockBytes;
    }
    bool ReadsAsWritten(std::uint64_t index, const std::uint8_t* data) const override {
        // Only the Good class counts as read back as written.
        return deep::ClassifyDeepBlock(*blocks_, data, index) == deep::DeepClass::Good;
    }

private:
    std::shared_ptr<const deep::IDeepBlocks> blocks_;
    std::uint64_t count_;
};

class SpeedWindows : public IWrittenBlocks {
public:
    static constexpr std::uint32_t kBlock = 4096;

    SpeedWindows(std::vector<std::uint64_t> places, std::uint32_t windowBytes)
        : places_(std::move(places)), perWindow_(windowBytes / kBlock) {}

    std::uint64_t Count() const override { return places_.size() * perWindow_; }
    std::uint32_t BlockBytes() const override { return kBlock; }
    std::uint64_t Offset(std::uint64_t index) const override {
        // Blocks run window by window: with 256 per window, index 300 is block 44 of the second
        // place, at places_[1] + 44 × 4096.
        return places_[static_cast<std::size_t>(index / perWindow_)] + index % perWindow_ * kBlock;
    }
    // On a small drive the windows overlap: a block holds the fill of whichever window
    // covering it was written last.
    bool ReadsAsWritten(std::uint64_t index, const std::uint8_t* data) const override {
        const std::uint64_t at = Offset(index);
        // The fill for the block's own offset is tried first. Only if that fails is the fill of
        // each window covering the block tried.
        if (Holds(data, speed::FillGroup(at)))
            return true;
        for (const std::uint64_t place : places_)
            if (place <= at && at < place + perWindow_ * kBlock &&
                Holds(data, speed::FillGroup(place)))
                return true;
        return false;
    }

private:
    static bool Holds(const std::uint8_t* data, std::uint32_t group) {
        // Every 4-byte word of the block must equal the group value, compared in the machine's
        // byte order.
        for (std::uint32_t i = 0; i < kBlock; i += 4)
            if (std::memcmp(data + i, &group, 4) != 0)
                return false;
        return true;
    }

    std::vector<std::uint64_t> places_;
    std::uint64_t perWindow_;
};

} // namespace

std::shared_ptr<const IWrittenBlocks> SpeedWrittenBlocks(std::vector<std::uint64_t> places,
                                                         std::uint32_t windowBytes) {
    return std::make_shared<SpeedWindows>(std::move(places), windowBytes);
}

std::shared_ptr<const IWrittenBlocks> SizeTestWrittenBlocks(std::uint64_t count,
                                                            std::uint64_t stepSectors,
                                                            std::uint32_t blockSectors,
                                                            std::uint32_t sectorSize) {
    return std::make_shared<SizeTestBlocks>(count, stepSectors, blockSectors, sectorSize);
}

std::shared_ptr<const IWrittenBlocks>
ProbeWrittenBlocks(const probe::ProbeSecret& secret, std::uint32_t sectorSize,
                   std::vector<probe::WrittenSector> sectors) {
    return std::make_shared<ProbeSectors>(secret, sectorSize, std::move(sectors));
}

std::shared_ptr<const IWrittenBlocks>
DeepWrittenBlocks(std::shared_ptr<const deep::IDeepBlocks> blocks, std::uint64_t count) {
    return std::make_shared<DeepBlocks>(std::move(blocks), count);
}

} // namespace corvane::cli
