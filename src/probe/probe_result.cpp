/*
 * Turns a probe verdict into the word shown for it, and tells for a result whether it carries a
 * size and which sector is the last to hold its data. The last-good answer rests on the size
 * answer, so a verdict without a size never yields a sector.
 */
#include "probe/probe_result.h"

namespace corvane::probe {

const char* ProbeVerdictName(ProbeVerdict verdict) {
    switch (verdict) {
    case ProbeVerdict::Genuine:
        return "genuine";
    case ProbeVerdict::Limbo:
        return "limbo";
    case ProbeVerdict::WrapAround:
        return "wrap-around";
    case ProbeVerdict::Chain:
        return "chain";
    case ProbeVerdict::IoErrors:
        return "I/O errors";
    case ProbeVerdict::Unstable:
        return "unstable";
    case ProbeVerdict::Gone:
        return "drive gone";
    case ProbeVerdict::Stopped:
        return "stopped";
    case ProbeVerdict::Refused:
        return "refused";
    }
    return "?";
}

bool ProbeResult::HasSize() const {
    switch (verdict) {
    case ProbeVerdict::Genuine:
    case ProbeVerdict::Limbo:
    case ProbeVerdict::WrapAround:
    case ProbeVerdict::Chain:
    case ProbeVerdict::IoErrors:
        return true;
    default:
        return false;
    }
}

std::optional<std::uint64_t> ProbeResult::LastGoodSector() const {
    if (!HasSize() || realBytes == 0 || sectorSize == 0)
        return std::nullopt;
    // With realBytes of 8192 and 512-byte sectors, 16 sectors hold data, so the last one is sector
    // 15.
    return realBytes / sectorSize - 1;
}

} // namespace corvane::probe
