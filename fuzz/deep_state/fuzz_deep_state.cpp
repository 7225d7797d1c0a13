// The state file of a stopped deep run as anyone may have edited it. A text that reads is kept
// within its drive (the next block lies on it), and written again it reads back the same.
#include <string>

#include "deep/deep_state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::deep;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const std::optional<DeepRunState> state = ParseDeepState(text, why);
    if (!state) {
        FUZZ_CHECK(!why.empty(), "a refused state says why");
        return 0;
    }
    const DeepResult& r = state->result;
    FUZZ_CHECK(r.nextBlock <= r.blocks, "the next block lies past the drive");
    FUZZ_CHECK(r.verdict == DeepVerdict::Stopped, "a kept run reads as stopped");
    const std::string again = DeepStateText(*state);
    const std::optional<DeepRunState> back = ParseDeepState(again, why);
    FUZZ_CHECK(back.has_value(), "a state written again does not read: " + why);
    FUZZ_CHECK(back->drive == state->drive, "the drive changed");
    FUZZ_CHECK(back->secret.tagKey == state->secret.tagKey, "the tag key changed");
    FUZZ_CHECK(back->result.nextBlock == r.nextBlock && back->result.pass == r.pass,
               "the position changed");
    FUZZ_CHECK(back->result.tally.Ranges() == r.tally.Ranges(), "the ranges changed");
    FUZZ_CHECK(DeepStateText(*back) == again, "a second write differs");
    return 0;
}
