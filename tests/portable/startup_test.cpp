/*
 * Checks how CCorvaneApp::InitInstance starts up against a simulated platform. Each case builds a
 * fresh RecordingFrontEnd and app and then reads what the front end, settings and temp folder
 * recorded. The checks cover refusals for an unsupported OS, a non-administrator or failed
 * sockets, and which versions get the rights test. They also cover where settings are stored, when
 * logging starts, and how the app name comes from the executable path. The fixture hands a
 * SimSystem and SimSettings to the Platform and keeps raw pointers so tests can change them
 * between cases.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/corvane_app.h"
#include "log/log_state.h"
#include "os/sim/sim_system.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using testing::RecordingFrontEnd;
using testing::TempDir;

// A scripted machine whose temp folder is a real, empty directory.
struct StartupFixture : ::testing::Test {
    // Declared before platform, so the directory exists before the constructor copies its folder
    // into the system.
    TempDir temp;
    os::Platform platform;
    // Point into objects owned by platform; valid only while platform holds them.
    os::sim::SimSystem* system = nullptr;
    os::sim::SimSettings* settings = nullptr;

    StartupFixture() {
        auto s = std::make_unique<os::sim::SimSystem>();
        s->tempFolder = temp.folder();
        // Taken before the move, which leaves s empty.
        system = s.get();
        platform.system = std::move(s);
        auto st = std::make_unique<os::sim::SimSettings>();
        settings = st.get();
        platform.settings = std::move(st);
    }
};

// A version of nullopt stands for a failed version query; an empty caption is expected for the
// sockets case.
struct RefusalCase {
    const char* name;
    std::optional<os::VersionRecord> version;
    bool admin;
    bool sockets;
    const char* text;
    const char* caption;
};

TEST_F(StartupFixture, RefusalsShowTheirBoxAndTouchNothing) {
    const RefusalCase cases[] = {
        {"failed query", std::nullopt, true, true, kOsNotSupportedText, kOsNotSupportedCaption},
        {"Windows 95", os::VersionRecord{1, 4, 0, 950}, true, true, kOsNotSupportedText,
         kOsNotSupportedCaption},
        {"Windows 98", os::VersionRecord{1, 4, 10, 1998}, true, true, kOsNotSupportedText,
         kOsNotSupportedCaption},
        {"NT 4.0", os::VersionRecord{2, 4, 0, 1381}, true, true, kOsNotSupportedText,
         kOsNotSupportedCaption},
        {"Windows 2000 standard user", os::VersionRecord{2, 5, 0, 2195}, false, true,
         kNeedAdminText, kNeedAdminCaption},
        {"Windows XP standard user", os::VersionRecord{2, 5, 1, 2600}, false, true, kNeedAdminText,
         kNeedAdminCaption},
        {"sockets refused", os::VersionRecord{2, 6, 1, 7601}, true, false, kSocketsFailedText, ""},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        system->version = c.version;
        system->admin = c.admin;
        system->socketsWork = c.sockets;
        RecordingFrontEnd front;
        // The same settings object serves every case and its counters are never reset, so opens
        // and writes still being zero shows that no case opened or wrote settings.
        CCorvaneApp app(platform, "corvane");
        EXPECT_FALSE(app.InitInstance(front));
        ASSERT_EQ(front.boxes.size(), 1u);
        EXPECT_EQ(front.boxes[0].text, c.text);
        EXPECT_EQ(front.boxes[0].caption, c.caption);
        EXPECT_EQ(front.boxes[0].style, kMbIconError);
        EXPECT_EQ(front.dialogRuns, 0);
        EXPECT_EQ(settings->opens, 0);
        EXPECT_EQ(settings->writes, 0);
        EXPECT_TRUE(temp.empty());
        EXPECT_FALSE(LoggingOn());
    }
}

// Only 5.0 and 5.1 check rights: here a non-administrator gets no box and the dialog runs once.
// InitInstance is still expected to return false after the dialog ran, so only the boxes and
// dialogRuns tell a refusal apart from a run.
TEST_F(StartupFixture, RightsTestOnlyOnWindows2000AndXp) {
    const os::VersionRecord runs[] = {{2, 5, 2, 3790},
                                      {2, 6, 0, 6000},
                                      {2, 6, 1, 7601},
                                      {2, 10, 0, 19045},
                                      {os::kPlatformOther, 6, 18, 44}};
    for (const os::VersionRecord& v : runs) {
        system->version = v;
        system->admin = false;
        RecordingFrontEnd front;
        CCorvaneApp app(platform, "corvane");
        EXPECT_FALSE(app.InitInstance(front));
        EXPECT_TRUE(front.boxes.empty()) << v.major << "." << v.minor;
        EXPECT_EQ(front.dialogRuns, 1);
    }
    // An administrator on XP runs.
    system->version = os::VersionRecord{2, 5, 1, 2600};
    system->admin = true;
    RecordingFrontEnd front;
    CCorvaneApp app(platform, "corvane");
    app.InitInstance(front);
    EXPECT_EQ(front.dialogRuns, 1);
}

TEST_F(StartupFixture, SettingsLiveUnderTheCompanyKeyAndTheAppName) {
    RecordingFrontEnd front;
    CCorvaneApp app(platform, "corvane");
    app.InitInstance(front);
    // Values are then keyed as "CVN/<name>", as the later lookup of HDDSelectedDevice shows.
    EXPECT_EQ(settings->openedKey, "CVN");
    EXPECT_EQ(settings->openedApp, "corvane");
    // Nothing is stored yet, so the default passed in comes back.
    EXPECT_EQ(app.GetSettingInt(kGraphBgColor, 0), 0u);
    app.WriteSettingInt(kHddSelectedDevice, 0);
    EXPECT_EQ(settings->values.at("CVN/HDDSelectedDevice"), 0u);
}

TEST_F(StartupFixture, LoggingOnlyWhenAllowLoggingIsExactlyOne) {
    struct Case {
        std::optional<std::uint32_t> value;
        bool logs;
    } cases[] = {{std::nullopt, true}, {1, true}, {0, false}, {2, false}};
    for (const Case& c : cases) {
        // Clearing keeps the previous case's AllowLogging from carrying over.
        settings->values.clear();
        if (c.value)
            settings->values["CVN/AllowLogging"] = *c.value;
        TempDir folder;
        system->tempFolder = folder.folder();
        // An old log that a run without logging must leave alone.
        { std::ofstream(folder.file("Corvane.log")) << "old"; }
        RecordingFrontEnd front;
        {
            CCorvaneApp app(platform, "corvane");
            app.InitInstance(front);
        }
        const std::string log = testing::ReadWholeFile(folder.file("Corvane.log"));
        if (c.logs) {
            EXPECT_EQ(log.rfind("Log Started ", 0), 0u) << log;
            // Logging keeps the earlier log as Corvaneold.log and starts a new Corvane.log.
            EXPECT_TRUE(testing::FileExists(folder.file("Corvaneold.log")));
        } else {
            EXPECT_EQ(log, "old");
            EXPECT_FALSE(testing::FileExists(folder.file("Corvaneold.log")));
        }
    }
}

TEST_F(StartupFixture, TooLongTempFolderLeavesLoggingOff) {
    // Folders that exist, so only their lengths can keep the log off: a directory part beyond
    // 255 characters, and one whose log path passes 259. A short one beside them logs.
    auto made = [](const std::string& folder) {
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
        return folder;
    };
    const std::string longDir =
        made(temp.folder() + std::string(140, 'd') + "/" + std::string(140, 'd') + "/");
    const std::string longPath =
        made(temp.folder() + std::string(250 - temp.folder().size(), 'p') + "/");
    const std::string shortDir = made(temp.folder() + "short/");
    const struct {
        std::string folder;
        bool logs;
    } cases[] = {{longDir, false}, {longPath, false}, {std::string(), false}, {shortDir, true}};
    for (const auto& c : cases) {
        system->tempFolder = c.folder;
        RecordingFrontEnd front;
        CCorvaneApp app(platform, "corvane");
        app.InitInstance(front);
        // A log that stays off does not stop the dialog from running.
        EXPECT_EQ(front.dialogRuns, 1);
        EXPECT_EQ(LoggingOn(), c.logs) << c.folder.size() << " characters: " << c.folder;
    }
}

// The directory is dropped for either separator, and only the last extension is removed.
TEST(AppName, IsTheExecutablesBaseName) {
    EXPECT_EQ(AppNameFromPath("C:\\Program Files\\Corvane\\corvane.exe"), "corvane");
    EXPECT_EQ(AppNameFromPath("/usr/local/bin/corvane-cli"), "corvane-cli");
    EXPECT_EQ(AppNameFromPath("corvane.tool.exe"), "corvane.tool");
}

} // namespace
} // namespace corvane
