#include "fake/address_map.h"

namespace corvane::fake {

bool AddressMap::AnyLost(std::uint64_t first, std::uint64_t count) const {
    bool lost = false;
    Runs(first, count, false,
         [&](std::uint64_t, std::optional<std::uint64_t> physical, std::uint64_t) {
             lost = lost || !physical;
         });
    return lost;
}

bool AddressMap::ReadFails(std::uint64_t first, std::uint64_t count) const {
    // A drive that fails its lost reads fails every read that reaches past the real capacity,
    // wherever its addresses repeat.
    if (beyond == Beyond::ReadError)
        return first + count > real;
    return count != 0 && beyond == Beyond::Error && AnyLost(first, count);
}

bool AddressMap::WriteFails(std::uint64_t first, std::uint64_t count) const {
    return count != 0 && beyond == Beyond::Error && AnyLost(first, count);
}

} // namespace corvane::fake
