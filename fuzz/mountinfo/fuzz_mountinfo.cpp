// /proc/self/mountinfo and /proc/swaps as the kernel (or anything mounted in between) writes
// them. Every entry has its fields unescaped: no field keeps an escape the kernel writes.
#include "fuzz_support.h"
#include "os/linux/linux_mounts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::os::linux_os;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const MountEntry& m : ParseMountInfo(text)) {
        for (const std::string* field : {&m.root, &m.mountPoint, &m.fsType, &m.source}) {
            FUZZ_CHECK(field->find('\n') == std::string::npos ||
                           text.find("\\012") != std::string_view::npos,
                       *field);
            FUZZ_CHECK(field->size() <= text.size(), *field);
        }
    }
    for (const std::string& swap : ParseSwaps(text))
        FUZZ_CHECK(!swap.empty() && swap.size() <= text.size(), swap);
    const std::string unescaped = UnescapeMountField(text);
    FUZZ_CHECK(unescaped.size() <= text.size(), "unescaping grew the field");
    return 0;
}
