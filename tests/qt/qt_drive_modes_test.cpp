// The terminal's modes in the Linux window's context menu: the speed test, the probe and the
// partition of the real size, on the drive chosen, through the terminal's checks and reports.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/aligned_buffer.h"
#include "qt_window_fixture.h"

namespace corvane {
namespace {

using testing::BayDrive;
using testing::kMiB;
using testing::PumpUntil;
using testing::QtWindow;

constexpr const char* kSpeed = "Speed test\u2026";
constexpr const char* kProbe = "Find the real size\u2026";
constexpr const char* kFix = "Make a partition of the real size\u2026";

// sdb keeps 40 MiB of the 64 MiB it claims and drops the rest; sdc is genuine, and as small as
// the speed test allows.
std::vector<os::sim::SimDriveConfig> Bay() {
    os::sim::SimDriveConfig fake = BayDrive("sdb", 64 * kMiB);
    fake.real = 40 * kMiB;
    fake.beyond = fake::Beyond::Drop;
    // The speed test measures 64 windows of 4 MiB spread over the drive: 256 MiB. sdc's transfers
    // take time on the bay's clock alone, so the random parts end after their seconds of it (a few
    // thousand transfers) and not after the most an unpaced drive is given.
    os::sim::SimDriveConfig genuine = BayDrive("sdc", 256 * kMiB);
    genuine.paceOnClock = true;
    genuine.writePace.rate = 24'000'000;
    genuine.readPace.rate = 90'000'000;
    genuine.writePace.randomLatency = genuine.readPace.randomLatency = std::chrono::milliseconds(2);
    return {fake, genuine};
}

// What a drive holds, as far as a write would change it: what it stores and its first MiB. A
// read that fails (the drive reads into sector-aligned memory only) holds nothing to compare.
std::vector<std::uint8_t> Holds(os::sim::SimDrive& drive) {
    AlignedBuffer buffer(kMiB);
    if (!drive.Read(0, buffer.data(), static_cast<std::uint32_t>(buffer.size())).ok) {
        ADD_FAILURE() << "the first MiB of " << drive.Config().name << " could not be read";
        return {};
    }
    std::vector<std::uint8_t> bytes(buffer.data(), buffer.data() + buffer.size());
    const std::uint64_t stored[] = {drive.StoredBytes(), drive.StoredExtents()};
    const auto* raw = reinterpret_cast<const std::uint8_t*>(stored);
    bytes.insert(bytes.end(), raw, raw + sizeof stored);
    return bytes;
}

class DriveModes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(w.Open());
        w.host().boxAnswerer = [this](const std::string& text, const std::string&,
                                      std::uint32_t style) {
            boxes.push_back(text);
            if ((style & kMbYesNo) == 0) {
                choicesHeldAtResult =
                    !w.Combo().isEnabled() && !w.window->Host().Item(kIdcStartTest)->isEnabled();
                return kIdOk;
            }
            ++questions;
            return answer;
        };
        w.host().textAnswerer = [this](const std::string& question, const std::string&) {
            labelQuestions.push_back(question);
            return label;
        };
    }

    void Choose(const std::string& drive) {
        for (int line = 0; line < w.Combo().count(); ++line)
            if (w.Combo().itemText(line).toStdString().find(drive) != std::string::npos) {
                w.Select(line);
                break;
            }
        ASSERT_TRUE(w.dialog->DriveState().m_pDevice);
        ASSERT_EQ(w.dialog->DriveState().m_pDevice->m_drive, drive);
    }

    // The context menu's action of that text, as the window would show it now.
    struct Item {
        bool found = false;
        bool enabled = false;
    };
    Item MenuItem(const std::string& text, bool trigger = false) {
        QMenu menu;
        w.window->Host().FillMenu(menu);
        for (QAction* action : menu.actions())
            if (action->text().toStdString() == text) {
                const Item item{true, action->isEnabled()};
                if (trigger)
                    action->trigger();
                return item;
            }
        return {};
    }

    // Chooses drive, runs the mode of that menu item and waits for its result box.
    void Run(const std::string& drive, const std::string& item) {
        ASSERT_NO_FATAL_FAILURE(Choose(drive));
        boxes.clear();
        ASSERT_TRUE(MenuItem(item, true).found);
        ASSERT_TRUE(PumpUntil([&] { return !w.window->Modes().Running(); }));
        ASSERT_FALSE(boxes.empty());
    }

    QtWindow w{Bay()};
    std::vector<std::string> boxes;
    int questions = 0;
    int answer = kIdYes;
    // The speed test's classes, as typed; nullopt: the question is cancelled.
    std::optional<std::string> label = std::string();
    std::vector<std::string> labelQuestions;
    bool choicesHeldAtResult = false;
};

TEST_F(DriveModes, PartitionOfferedOnlyAfterAProbeThatFoundAnArea) {
    ASSERT_NO_FATAL_FAILURE(Choose("sdb"));
    for (const char* text : {kSpeed, kProbe, kFix})
        EXPECT_TRUE(MenuItem(text).found) << text;
    // The dialog's own item stays below.
    EXPECT_TRUE(MenuItem(kAboutMenuText).found);
    EXPECT_TRUE(MenuItem(kProbe).enabled);
    EXPECT_FALSE(MenuItem(kFix).enabled);

    ASSERT_NO_FATAL_FAILURE(Run("sdb", kProbe));
    // The question names the drive and says everything on it goes, in the terminal's words.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Everything on this drive will be destroyed:\n  sdb"),
              std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[0].find(kConfirmText), std::string::npos);
    EXPECT_NE(boxes[1].find("Verdict: limbo"), std::string::npos) << boxes[1];
    EXPECT_NE(boxes[1].find("Real size: "), std::string::npos) << boxes[1];
    EXPECT_TRUE(choicesHeldAtResult);
    EXPECT_TRUE(w.Combo().isEnabled());
    EXPECT_TRUE(MenuItem(kFix).enabled);

    // The offer is sdb's: not another drive's, and a genuine result offers nothing.
    ASSERT_NO_FATAL_FAILURE(Choose("sdc"));
    EXPECT_FALSE(MenuItem(kFix).enabled);
    ASSERT_NO_FATAL_FAILURE(Run("sdc", kProbe));
    EXPECT_NE(boxes.back().find("Verdict: genuine"), std::string::npos) << boxes.back();
    EXPECT_FALSE(MenuItem(kFix).enabled);
}

TEST_F(DriveModes, DeclinedQuestionWritesNothing) {
    answer = kIdNo;
    const std::vector<std::uint8_t> before = Holds(w.Drive("sdc"));
    ASSERT_NO_FATAL_FAILURE(Choose("sdc"));
    ASSERT_TRUE(MenuItem(kSpeed, true).found);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(w.window->Modes().Running());
    EXPECT_TRUE(w.Combo().isEnabled());
    EXPECT_TRUE(Holds(w.Drive("sdc")) == before);
}

// The checks of a destructive run, as the terminal makes them; ask says which call of Check
// (counted from 1) finds another device under the name, or refuses.
class Targets : public os::ITargetSafety {
public:
    explicit Targets(int swappedFrom, std::string refusal = "")
        : swappedFrom_(swappedFrom), refusal_(std::move(refusal)) {}
    os::TargetCheck Check(const std::string& drive) override {
        os::TargetCheck check;
        check.pin = {drive, ++calls_ >= swappedFrom_ ? "another stick" : "the stick"};
        if (!refusal_.empty())
            check.refusal = drive + " " + refusal_;
        check.contents = "dos partition table; vfat 'STICK' 1.0 GB";
        return check;
    }

private:
    int swappedFrom_;
    int calls_ = 0;
    std::string refusal_;
};

TEST_F(DriveModes, RefusalsComeBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        bool rights;
        std::unique_ptr<os::ITargetSafety> targets;
        int questions;
        std::string box;
    };
    std::vector<Case> cases;
    cases.push_back({"no rights", true, nullptr, 0, "corvane-gui"});
    cases.push_back({"mounted", false, std::make_unique<Targets>(99, "is mounted at /media/stick"),
                     0, "sdc is mounted at /media/stick"});
    // Swapped while the question waited: the name no longer leads to the device confirmed.
    cases.push_back(
        {"swapped", false, std::make_unique<Targets>(2), 1, os::NotConfirmedText("sdc")});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.refuseRights = c.rights;
        w.UseTargets(std::move(c.targets));
        const std::vector<std::uint8_t> before = Holds(w.Drive("sdc"));
        questions = 0;
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Choose("sdc"));
        ASSERT_TRUE(MenuItem(kProbe, true).found);
        EXPECT_FALSE(w.window->Modes().Running());
        EXPECT_EQ(questions, c.questions);
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.back().find(c.box), std::string::npos) << boxes.back();
        EXPECT_TRUE(Holds(w.Drive("sdc")) == before);
        EXPECT_TRUE(w.Combo().isEnabled());
    }
    // With the checks passing again the same drive runs: the refusals pinned nothing.
    w.refuseRights = false;
    w.UseTargets(nullptr);
    ASSERT_NO_FATAL_FAILURE(Run("sdc", kProbe));
    EXPECT_NE(boxes.back().find("Verdict: genuine"), std::string::npos) << boxes.back();
}

// Checks that pass and pin each drive as the bay names the device.
class BayTargets : public os::ITargetSafety {
public:
    explicit BayTargets(QtWindow& w) : w_(w) {}
    os::TargetCheck Check(const std::string& drive) override {
        os::TargetCheck check;
        check.pin = {drive, w_.Drive(drive).Identity()};
        return check;
    }

private:
    QtWindow& w_;
};

TEST_F(DriveModes, EachRunIsPinnedToItsOwnDriveOnly) {
    // A run pins the drive it confirmed; the next run, on another drive, must find the
    // window's drives as they were, not still pinned to the first.
    w.UseTargets(std::make_unique<BayTargets>(w));
    ASSERT_NO_FATAL_FAILURE(Run("sdb", kProbe));
    EXPECT_NE(boxes.back().find("Verdict: limbo"), std::string::npos) << boxes.back();
    ASSERT_NO_FATAL_FAILURE(Run("sdc", kProbe));
    EXPECT_NE(boxes.back().find("Verdict: genuine"), std::string::npos) << boxes.back();
}

TEST_F(DriveModes, ClosingStopsTheRunAndWaitsForTheDrive) {
    // Every transfer takes 2 ms: the speed test is still running when the window closes.
    os::sim::SimDriveConfig slow = BayDrive("sdd", 1024 * kMiB);
    slow.delayMicroseconds = 2000;
    QtWindow paced({slow});
    ASSERT_NO_FATAL_FAILURE(paced.Open());
    paced.host().answers = {kIdYes};
    QMenu menu;
    paced.window->Host().FillMenu(menu);
    menu.actions().at(0)->trigger();
    ASSERT_TRUE(paced.window->Modes().Running());
    EXPECT_FALSE(paced.Combo().isEnabled());
    EXPECT_FALSE(paced.window->Host().Item(kIdcStartTest)->isEnabled());
    // Its progress is on the status line.
    ASSERT_TRUE(PumpUntil([&] { return paced.Text(kIdcStatus).find("sdd  speed: ") == 0; }));
    paced.window->Close();
    EXPECT_FALSE(paced.window->Modes().Running());
    EXPECT_EQ(paced.Drive("sdd").OpenHandles(), 0);
    // No result box once the window is gone: the question was the only one.
    EXPECT_EQ(paced.host().BoxTexts().size(), 1u);
}

TEST_F(DriveModes, SpeedResultCarriesTheClassJudgements) {
    ASSERT_NO_FATAL_FAILURE(Run("sdc", kSpeed));
    ASSERT_EQ(labelQuestions.size(), 1u);
    ASSERT_EQ(boxes.size(), 2u);
    const std::string& result = boxes[1];
    EXPECT_NE(result.find("Speed of sdc"), std::string::npos) << result;
    EXPECT_NE(result.find("Sequential write: median"), std::string::npos) << result;
    EXPECT_NE(result.find("Classes ("), std::string::npos) << result;
    EXPECT_TRUE(result.find("meets") != std::string::npos ||
                result.find("falls short") != std::string::npos)
        << result;
    // No label given: said in the window's own words, not the terminal's option.
    EXPECT_NE(result.find("Label: none given (named when the speed test asks"), std::string::npos)
        << result;
    EXPECT_EQ(result.find("--label"), std::string::npos) << result;
    EXPECT_TRUE(choicesHeldAtResult);
    EXPECT_EQ(w.Text(kIdcStatus).rfind("Speed: ", 0), 0u) << w.Text(kIdcStatus);
}

// The classes typed are the label the drive is held against, in the box and the status line;
// a label that names no class, or a cancelled question, ends it before the drive is taken.
TEST_F(DriveModes, SpeedIsHeldAgainstTheLabelAsked) {
    label = " c2 ,U1";
    ASSERT_NO_FATAL_FAILURE(Run("sdc", kSpeed));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("Label C2, U1: the drive "), std::string::npos) << boxes[1];
    EXPECT_NE(w.Text(kIdcStatus).find("; label C2, U1: "), std::string::npos) << w.Text(kIdcStatus);

    struct Refused {
        std::optional<std::string> typed;
        std::string box; // empty: no box at all
    };
    for (const Refused& c :
         {Refused{"C10,Z9", "The label 'Z9' is not a class"}, Refused{std::nullopt, ""}}) {
        SCOPED_TRACE(c.typed.value_or("(cancelled)"));
        label = c.typed;
        questions = 0;
        boxes.clear();
        const std::vector<std::uint8_t> before = Holds(w.Drive("sdc"));
        ASSERT_TRUE(MenuItem(kSpeed, true).found);
        EXPECT_FALSE(w.window->Modes().Running());
        EXPECT_EQ(questions, 0);
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
            EXPECT_NE(boxes[0].find("nothing was written"), std::string::npos) << boxes[0];
        }
        EXPECT_TRUE(Holds(w.Drive("sdc")) == before);
        EXPECT_TRUE(w.Combo().isEnabled());
    }

    // The drive was pulled out while the question waited: it is taken only after the answer,
    // so the pull is found there and nothing is asked or written.
    boxes.clear();
    questions = 0;
    w.host().textAnswerer = [this](const std::string&, const std::string&) {
        w.Drive("sdc").Pull();
        return std::optional<std::string>("C10");
    };
    ASSERT_TRUE(MenuItem(kSpeed, true).found);
    EXPECT_FALSE(w.window->Modes().Running());
    EXPECT_EQ(questions, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("sdc ", 0), 0u) << boxes[0];
    EXPECT_EQ(w.Drive("sdc").OpenHandles(), 0);
}

TEST_F(DriveModes, FixOfASimulatedDriveShowsTheCommandsAndWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(Run("sdb", kProbe));
    ASSERT_TRUE(MenuItem(kFix).enabled);
    const std::vector<std::uint8_t> before = Holds(w.Drive("sdb"));
    const int asked = questions;
    ASSERT_NO_FATAL_FAILURE(Run("sdb", kFix));
    const std::string& result = boxes.back();
    EXPECT_NE(result.find("sdb is a simulated drive: nothing was written"), std::string::npos)
        << result;
    // The commands are sdb's, and their partition ends inside the 40 MiB that hold data.
    EXPECT_NE(result.find("sfdisk --wipe never /dev/sdb"), std::string::npos) << result;
    std::smatch table;
    ASSERT_TRUE(std::regex_search(result, table, std::regex(R"(start=(\d+), size=(\d+))")))
        << result;
    EXPECT_LE((std::stoull(table[1]) + std::stoull(table[2])) * 512, 40 * kMiB);
    EXPECT_EQ(questions, asked);
    EXPECT_TRUE(Holds(w.Drive("sdb")) == before);
    EXPECT_TRUE(w.Combo().isEnabled());
}

} // namespace
} // namespace corvane
