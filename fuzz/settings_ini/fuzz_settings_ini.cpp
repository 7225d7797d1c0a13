// The settings file on Linux as anyone may have edited it. Reading a value never fails
// worse than "absent"; a value written is read back as written, whatever else the file held.
#include <cstdlib>

#include "base/vocabulary.h"
#include "fuzz_support.h"
#include "os/linux/linux_system.h"
#include "os/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::os;
    static const corvane::fuzz::ScratchFile file("unused");
    static const bool configured = setenv("XDG_CONFIG_HOME", file.Dir().c_str(), 1) == 0;
    FUZZ_CHECK(configured, "XDG_CONFIG_HOME");
    static const std::string path = linux_os::SettingsFilePath("Corvane", "corvane");
    static std::unique_ptr<ISettingsStore> store =
        linux_os::MakeLinuxSettings()->Open("Corvane", "corvane");
    // The whole input is the file; its first four bytes are also the value written.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) {
            // The folder is made by the first write.
            store->WriteInt(corvane::kSettingsSection, "Seed", 0);
            f = std::fopen(path.c_str(), "wb");
        }
        FUZZ_CHECK(f != nullptr, path);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (const char* key : {"GraphFgColor", "GraphBgColor", "Seed"})
        (void)store->GetInt(corvane::kSettingsSection, key);
    const std::int32_t value =
        size >= 4 ? static_cast<std::int32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                              std::uint32_t{data[3]} << 24)
                  : -1;
    if (store->WriteInt(corvane::kSettingsSection, "Written", value)) {
        const auto back = store->GetInt(corvane::kSettingsSection, "Written");
        FUZZ_CHECK(back.has_value(), "written value not read back");
        FUZZ_CHECK(*back == static_cast<std::uint32_t>(value),
                   std::to_string(value) + " read back as " + std::to_string(*back));
    }
    return 0;
}
