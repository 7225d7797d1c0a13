// fakeflash's size texts (--size, --real, --wrap, --short-at). A size taken is a whole byte
// count that reads back the same from its plain digits; a refusal says why.
#include "fuzz_support.h"
#include "size_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::fakeflash;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::uint64_t bytes = 0;
    std::string error;
    if (!ParseSize(text, bytes, error)) {
        FUZZ_CHECK(!error.empty(), std::string(text));
        return 0;
    }
    std::uint64_t again = 0;
    std::string none;
    FUZZ_CHECK(ParseSize(std::to_string(bytes), again, none) && again == bytes,
               std::string(text) + " -> " + std::to_string(bytes));
    return 0;
}
