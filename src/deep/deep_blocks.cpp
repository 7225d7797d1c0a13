/*
 * Binds the deep run's blocks to the probe's keyed format and sorts what a read gives back into
 * DeepClass outcomes. KeyedDeepBlocks hands its own copy of the secret to the probe functions for
 * sealing, opening and sample numbers. ClassifyDeepBlock asks an IDeepBlocks to open the bytes,
 * compares the opened address and sequence with the address read, and otherwise tells blank blocks
 * from other data.
 */
#include "deep/deep_blocks.h"

#include <cstring>

namespace corvane::deep {

void KeyedDeepBlocks::Seal(std::uint64_t address, std::uint8_t* out) const {
    // The address serves as both the block address and the sequence number, which
    // ClassifyDeepBlock relies on when it accepts sequence == address as Good.
    probe::SealProbeBlock(secret_, address, address, out);
}

std::optional<probe::OpenedBlock> KeyedDeepBlocks::Open(const std::uint8_t* data,
                                                        std::uint64_t /*address*/) const {
    // The read address is not needed here; the opened block carries its own address for
    // ClassifyDeepBlock to compare.
    return probe::OpenProbeBlock(secret_, data);
}

std::uint64_t KeyedDeepBlocks::SampleNumber(std::uint64_t index) const {
    // Purposes 1 to 4 are the probe's; a deep run has its own secret anyway.
    constexpr std::uint64_t kSamplePurpose = 16;
    return probe::KeyedNumber(secret_, kSamplePurpose, index);
}

const char* DeepClassName(DeepClass c) {
    switch (c) {
    case DeepClass::Good:
        return "good";
    case DeepClass::Lost:
        return "lost";
    case DeepClass::Alias:
        return "alias";
    case DeepClass::Foreign:
        return "foreign";
    case DeepClass::IoError:
        return "read error";
    case DeepClass::WriteError:
        return "write error";
    }
    return "?";
}

bool IsDataLoss(DeepClass c) {
    return c == DeepClass::Lost || c == DeepClass::Alias || c == DeepClass::Foreign;
}

DeepClass AfterFailedWrite(DeepClass readBack) {
    // For example, a refused write that reads back Lost, Foreign or IoError becomes WriteError,
    // while Good and Alias pass through unchanged.
    return readBack == DeepClass::Good || readBack == DeepClass::Alias ? readBack
                                                                       : DeepClass::WriteError;
}

DeepClass ClassifyDeepBlock(const IDeepBlocks& blocks, const std::uint8_t* data,
                            std::uint64_t address) {
    if (const std::optional<probe::OpenedBlock> block = blocks.Open(data, address)) {
        // A genuine block of this run with another address means the drive maps two addresses onto
        // one. This is tested before the sequence.
        if (block->address != address)
            return DeepClass::Alias;
        // The right address with another sequence is counted Foreign, since it is not the block
        // this run wrote there.
        return block->sequence == address ? DeepClass::Good : DeepClass::Foreign;
    }
    // Every byte equal to the one before it: one comparison of the block with itself shifted.
    const std::uint8_t first = data[0];
    // Only a 0x00 or 0xFF fill counts as blank. A block filled throughout with any other byte
    // falls through to Foreign.
    const bool blank =
        (first == 0x00 || first == 0xFF) && std::memcmp(data, data + 1, kDeepBlockBytes - 1) == 0;
    return blank ? DeepClass::Lost : DeepClass::Foreign;
}

} // namespace corvane::deep
