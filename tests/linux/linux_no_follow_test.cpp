#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "hosts/cli/cli_deep_state_file.h"
#include "log/log_file.h"
#include "os/linux/linux_no_follow.h"
#include "os/linux/linux_system.h"
#include "portable/support/temp_dir.h"

namespace corvane::os::linux_os {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::TempDir;

constexpr const char* kVictimText = "root's own secret\n";

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}
bool IsLink(const std::string& path) {
    return fs::is_symlink(fs::symlink_status(path));
}

// A file somewhere else that a planted link points at: a root-only file of the machine.
struct Victim {
    TempDir elsewhere;
    std::string path = elsewhere.file("victim");
    Victim() {
        std::ofstream(path) << kVictimText;
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    }
    void ExpectUntouched() const {
        EXPECT_EQ(ReadWholeFile(path), kVictimText);
        EXPECT_EQ(ModeOf(path), 0600u);
    }
};

// Someone who may write to the shared temporary folder plants the log's names there, as links
// to a file they want overwritten (symbolic, or hard where the system lets them): the log is
// made all the same, beside the links' target, which keeps its content and mode.
TEST(LogNoFollow, PlantedLinksInTheTempFolderAreNotFollowed) {
    struct Case {
        const char* name;
        const char* planted;
        bool hard;
    };
    const Case cases[] = {
        {"log as symbolic link", "Corvane.log", false},
        {"backup as symbolic link", "Corvaneold.log", false},
        {"log as hard link", "Corvane.log", true},
        {"backup as hard link", "Corvaneold.log", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Victim victim;
        TempDir temp;
        const bool backupPlanted = std::string(c.planted) == "Corvaneold.log";
        if (backupPlanted) // a previous log, which the rotation copies onto the planted name
            std::ofstream(temp.file("Corvane.log")) << "the previous run\r\n";
        if (c.hard)
            fs::create_hard_link(victim.path, temp.file(c.planted));
        else
            fs::create_symlink(victim.path, temp.file(c.planted));
        const auto system = MakeLinuxSystem();
        {
            CLogFile log(*system);
            ASSERT_TRUE(log.StartLog(temp.folder(), "Corvane"));
            log.WriteMessage("a line of the new log");
        }
        victim.ExpectUntouched();
        EXPECT_FALSE(IsLink(temp.file("Corvane.log")));
        EXPECT_NE(ReadWholeFile(temp.file("Corvane.log")).find("a line of the new log"),
                  std::string::npos);
        if (backupPlanted) {
            EXPECT_FALSE(IsLink(temp.file("Corvaneold.log")));
            EXPECT_EQ(ReadWholeFile(temp.file("Corvaneold.log")), "the previous run\r\n");
        }
    }
}

// The previous log becomes the backup by its content alone: its mode is not copied.
TEST(LogNoFollow, BackupHasTheContentButNotTheModeOfThePreviousLog) {
    TempDir temp;
    std::ofstream(temp.file("Corvane.log")) << "the previous run\r\n";
    fs::permissions(temp.file("Corvane.log"), fs::perms::all); // 0777
    std::ofstream(temp.file("Corvaneold.log")) << "the run before";
    const auto system = MakeLinuxSystem();
    CLogFile log(*system);
    ASSERT_TRUE(log.StartLog(temp.folder(), "Corvane"));
    EXPECT_EQ(ReadWholeFile(temp.file("Corvaneold.log")), "the previous run\r\n");
    EXPECT_EQ(ModeOf(temp.file("Corvaneold.log")) & 0133u, 0u);
    EXPECT_EQ(ModeOf(temp.file("Corvane.log")) & 0133u, 0u);
}

// Root's log folder: a folder of /tmp's kind (writable by all) is never used, nor a private
// folder that a link or another's folder stands in for.
TEST(LogNoFollow, RootUsesAPrivateFolderThatNoLinkStandsFor) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempDir shared;
    fs::permissions(shared.path(), fs::perms::all | fs::perms::sticky_bit);
    EXPECT_FALSE(OnlyRootWrites(shared.folder()));
    EXPECT_TRUE(OnlyRootWrites(shared.folder(), true));

    std::string why;
    const std::string made = PrivateFolder(shared.folder(), "corvane-root", why);
    EXPECT_EQ(made, shared.file("corvane-root") + "/") << why;
    EXPECT_EQ(ModeOf(shared.file("corvane-root")), 0700u);
    EXPECT_TRUE(OnlyRootWrites(made));

    TempDir elsewhere; // a folder of root's (0755) that a link points at
    fs::create_symlink(elsewhere.path(), shared.file("linked"));
    fs::create_directory(shared.file("open"));
    fs::permissions(shared.file("open"), fs::perms::all);
    for (const char* name : {"linked", "open"}) {
        SCOPED_TRACE(name);
        why.clear();
        EXPECT_EQ(PrivateFolder(shared.folder(), name, why), "");
        EXPECT_FALSE(why.empty());
    }
    EXPECT_EQ(ModeOf(elsewhere.path().string()), 0755u & ~0022u);

    // The system's temporary folder for root, with TMPDIR naming a folder all may write to.
    const char* saved = std::getenv("TMPDIR");
    const std::string previous = saved != nullptr ? saved : "";
    ASSERT_EQ(::setenv("TMPDIR", shared.folder().c_str(), 1), 0);
    const std::string folder = MakeLinuxSystem()->TempFolder();
    if (saved != nullptr)
        ::setenv("TMPDIR", previous.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(folder, "/tmp/corvane-root/");
    EXPECT_EQ(ModeOf("/tmp/corvane-root"), 0700u);
}

// The deep run's state: a link planted for its folder, its file or the file it is written to
// first is never followed, and nothing is changed through it.
TEST(DeepStateNoFollow, PlantedLinksAreNotFollowed) {
    Victim victim;
    TempDir home;
    const std::string folder = home.file("corvane");
    const std::string state = folder + "/deep-sdx.state";
    std::string why;

    // The state's folder is a link to a folder elsewhere: refused, that folder's mode kept.
    TempDir elsewhere;
    fs::permissions(elsewhere.path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    fs::create_symlink(elsewhere.path(), folder);
    EXPECT_FALSE(cli::SaveDeepState(state, "keys", why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ModeOf(elsewhere.path().string()), 0755u);
    EXPECT_TRUE(elsewhere.empty());
    EXPECT_FALSE(cli::LoadDeepState(state));
    fs::remove(folder);

    // In a private folder: links as the temporary file and as the state itself.
    ASSERT_TRUE(cli::SaveDeepState(state, "first keys", why)) << why;
    EXPECT_EQ(ModeOf(folder), 0700u);
    fs::remove(state);
    fs::create_symlink(victim.path, state);
    EXPECT_FALSE(cli::LoadDeepState(state)); // a link's target is not read as the state
    fs::create_symlink(victim.path, state + ".new");
    ASSERT_TRUE(cli::SaveDeepState(state, "new keys", why)) << why;
    victim.ExpectUntouched();
    EXPECT_FALSE(IsLink(state));
    EXPECT_EQ(ModeOf(state), 0600u);
    EXPECT_EQ(cli::LoadDeepState(state), std::optional<std::string>("new keys"));
}

} // namespace
} // namespace corvane::os::linux_os
