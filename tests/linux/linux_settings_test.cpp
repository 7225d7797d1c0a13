#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "os/linux/linux_system.h"
#include "os/settings.h"
#include "portable/support/temp_dir.h"

namespace corvane::os::linux_os {
namespace {

// The settings file as a user may have edited it: every value that is no 32-bit number is no
// value at all (the default applies), never a wrapped or partly read one.
TEST(LinuxSettings, ValuesAreWhole32BitNumbersOrAbsent) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {"1", 1u},
        {"0", 0u},
        {"0x10", 16u},
        {"-5", 4294967291u}, // a negative DWORD, as the registry keeps it
        {"-2147483648", 2147483648u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt}, // would wrap to 0 and switch the log off
        {"4294967297", std::nullopt}, // would wrap to 1
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"", std::nullopt},
    };
    testing::TempDir dir;
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1), 0);
    const std::string path = SettingsFilePath("CVN", "corvane-test");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    auto store = MakeLinuxSettings()->Open("CVN", "corvane-test");
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::trunc) << "[CVN]\nAllowLogging = " << c.text << "\n";
        EXPECT_EQ(store->GetInt("CVN", "AllowLogging"), c.value) << "value '" << c.text << "'";
    }
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace corvane::os::linux_os
