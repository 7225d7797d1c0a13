// The size texts of fakeflash's command line (--size, --real, --wrap, --short-at), of bay files
// and of --cache-limit. A size taken is a whole byte count that reads back the same from its
// plain digits; a refusal says why.
#include "fake/size_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::fake;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const SizeSyntax syntax : {kCommandLineSize, kWholeSize}) {
        std::uint64_t bytes = 0;
        std::string error;
        if (!ParseSize(text, bytes, error, syntax)) {
            FUZZ_CHECK(!error.empty(), std::string(text));
            continue;
        }
        std::uint64_t again = 0;
        std::string none;
        FUZZ_CHECK(ParseSize(std::to_string(bytes), again, none, syntax) && again == bytes,
                   std::string(text) + " -> " + std::to_string(bytes));
    }
    return 0;
}
