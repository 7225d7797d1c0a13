#pragma once
#include <cstdint>

namespace corvane::fake {

// What a counterfeit drive really stores, addressed in whole sectors from 0. The model keeps
// every access inside the real capacity, so a medium need not check it.
class Medium {
public:
    virtual ~Medium() = default;
    // count sectors at first into out. Returns 0, or the medium's error code (an errno value
    // where the medium is a file).
    virtual int Read(std::uint64_t first, std::uint8_t* out, std::uint32_t count) = 0;
    // count sectors from data at first. Returns 0 or the medium's error code.
    virtual int Write(std::uint64_t first, const std::uint8_t* data, std::uint32_t count) = 0;
    // What count sectors at first held before anything was written: also what a sector that
    // the drive drops reads as, so a lost write cannot pass for one that read back.
    virtual void Initial(std::uint64_t first, std::uint8_t* out, std::uint32_t count) const = 0;
};

} // namespace corvane::fake
