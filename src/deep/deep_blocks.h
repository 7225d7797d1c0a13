#pragma once
#include <cstdint>
#include <optional>

#include "probe/probe_block.h"
#include "probe/probe_keyed.h"

namespace corvane::deep {

// Deep blocks are probe blocks: 4096 bytes, each carrying the run id, its own address, a
// sequence number and a keyed tag, so a drive cannot make up one it did not store.
inline constexpr std::uint32_t kDeepBlockBytes = probe::kProbeBlockBytes;

// How a deep run writes and recognises its blocks. A run writes each address once, in the
// order of the addresses, so a block's sequence number is its address.
class IDeepBlocks {
public:
    virtual ~IDeepBlocks() = default;
    // Fills out (kDeepBlockBytes) with the block of address. Called from the filler threads at
    // once, while the run reads, and from the run's own thread when it waits for a buffer: must
    // not share state between threads.
    virtual void Seal(std::uint64_t address, std::uint8_t* out) const = 0;
    // What the bytes read at address say of themselves: the block address and sequence they
    // were written as, or nothing when they are no block of this run.
    virtual std::optional<probe::OpenedBlock> Open(const std::uint8_t* data,
                                                   std::uint64_t address) const = 0;
    // A number the drive cannot predict, for index: where the run reads its samples.
    virtual std::uint64_t SampleNumber(std::uint64_t index) const = 0;
};

// The blocks of a run with the probe's keyed format.
class KeyedDeepBlocks : public IDeepBlocks {
public:
    explicit KeyedDeepBlocks(const probe::ProbeSecret& secret) : secret_(secret) {}
    void Seal(std::uint64_t address, std::uint8_t* out) const override;
    std::optional<probe::OpenedBlock> Open(const std::uint8_t* data,
                                           std::uint64_t address) const override;
    std::uint64_t SampleNumber(std::uint64_t index) const override;

private:
    probe::ProbeSecret secret_;
};

// How one block read back classifies. The values are kept in state files: new classes go last.
enum class DeepClass {
    Good,       // the block written to this address
    Lost,       // blank (all zeros or all 0xFF): the write never landed
    Alias,      // a block of this run written to another address
    Foreign,    // anything else: garbage, older data, another run's block, a changed block
    IoError,    // the read failed or came back short
    WriteError, // the drive refused the block's write, so what it holds was never this run's
};
inline constexpr int kDeepClasses = 6;

// "good", "lost", "alias", "foreign", "read error", "write error".
const char* DeepClassName(DeepClass c);

// Lost, aliased or foreign: data the drive took and did not give back, what a fake does. The
// I/O errors are faults the drive reported itself.
bool IsDataLoss(DeepClass c);

// The class of a block whose write the drive refused, from how it read back. Its bytes are
// whatever the drive held before, so they are no sign of a loss: the block is a write error,
// unless it holds this run's block of this address (the write landed after all) or of another
// address (the drive maps this address onto another, which a failed write does not explain).
DeepClass AfterFailedWrite(DeepClass readBack);

// The class of a block read back at address.
DeepClass ClassifyDeepBlock(const IDeepBlocks& blocks, const std::uint8_t* data,
                            std::uint64_t address);

} // namespace corvane::deep
