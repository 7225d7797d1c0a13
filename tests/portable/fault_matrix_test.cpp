// Every fault at every block: a small drive of the bay, tested through the main window in both
// modes, with a fault placed before (or at) each block of both passes in turn. Whatever the
// fault, the run must end within its time limit, release the volume, leave the run flag and the
// buttons idle, show exactly one verdict or failure (none after the window closed) and write only
// at block positions inside the tested drive's reported size, never on another drive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/last_error.h"
#include "drives/panel_text.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_error_codes.h"
#include "os/sim/sim_system.h"
#include "sizetest/size_test_engine.h"
#include "sizetest/size_test_texts.h"
#include "support/headless_dialog_host.h"
#include "support/recording_drive_system.h"
#include "support/test_depth.h"
#include "support/test_run_fixture.h"
#include "ui/dialog_messages.h"
#include "ui/meltrick.h"

namespace corvane {
namespace {

using os::sim::Beyond;
using os::sim::SimDriveConfig;
using os::sim::VolumeOperation;
using testing::BayDrive;
using testing::HeadlessDialogHost;
using Clock = std::chrono::steady_clock;

// 65,536 sectors: 16 blocks a pass in Quick Test (step 4,096), 32 in Full Test (step 2,048).
constexpr std::uint64_t kSectors = 65536;
constexpr std::uint64_t kSize = kSectors * 512;
constexpr std::uint64_t kBlockBytes = kBlockSectors * 512;
constexpr auto kRunLimit = std::chrono::seconds(20);
const std::string kIoText = "Input/output error (simulated)\n";
const std::string kGoneText = "The device is not connected.\n";

enum class Fault {
    Vanish,       // the drive is gone before block i
    ReadError,    // the read of block i fails
    WriteError,   // the write of block i fails (the verify pass writes nothing)
    Drop,         // from block i on, the drive loses what lies at and beyond block i
    Wrap,         // from block i on, the drive wraps at block i onto its start
    Stop,         // Stop is pressed before block i
    Close,        // the window is closed before block i
    DeviceChange, // a device arrives before block i: the list is rebuilt, F: selected
};

const char* FaultName(Fault f) {
    switch (f) {
    case Fault::Vanish:
        return "drive vanishes before block";
    case Fault::ReadError:
        return "read error at block";
    case Fault::WriteError:
        return "write error at block";
    case Fault::Drop:
        return "drops from block";
    case Fault::Wrap:
        return "wraps from block";
    case Fault::Stop:
        return "Stop before block";
    case Fault::Close:
        return "window closed before block";
    case Fault::DeviceChange:
        return "device change before block";
    }
    return "?";
}

// What the volume under test does besides passing on: the faults that depend on a block of a
// given pass, and a call before each block. Blocks are counted over both passes: block n has
// begun once n reads of blocks have come back (the write pass reads each block back once, the
// verify pass reads it once), block 0 once the volume is dismounted.
struct BlockFaults {
    std::optional<std::uint64_t> failReadOf; // the block whose read fails
    std::optional<std::uint64_t> changeFrom; // the block from which reads are dropped or wrapped
    Fault change = Fault::Drop;
    std::uint64_t boundary = 0; // bytes: reads at or past it are dropped or wrapped
    std::function<void(std::uint64_t block)> beforeBlock;
};

class FaultyVolume : public os::IRawVolume {
public:
    FaultyVolume(std::unique_ptr<os::IRawVolume> inner, const BlockFaults& faults)
        : inner_(std::move(inner)), faults_(faults) {}

    bool Seek(std::uint64_t offset) override {
        position_ = offset;
        return inner_->Seek(offset);
    }
    os::IoResult Read(void* buffer, std::uint32_t length) override {
        const os::IoResult r = ReadBlock(buffer, length);
        ++reads_;
        if (faults_.beforeBlock)
            faults_.beforeBlock(reads_);
        return r;
    }
    os::IoResult Write(const void* buffer, std::uint32_t length) override {
        return inner_->Write(buffer, length);
    }
    bool Flush() override { return inner_->Flush(); }
    bool Lock() override { return inner_->Lock(); }
    bool Dismount() override {
        const bool ok = inner_->Dismount();
        if (faults_.beforeBlock)
            faults_.beforeBlock(0);
        return ok;
    }
    bool Unlock() override { return inner_->Unlock(); }

private:
    os::IoResult ReadBlock(void* buffer, std::uint32_t length) {
        if (faults_.failReadOf == reads_) {
            SetLastOsError(os::sim::kSimErrorIo);
            return os::IoResult{false, 0, os::sim::kSimErrorIo};
        }
        if (faults_.changeFrom && reads_ >= *faults_.changeFrom && position_ >= faults_.boundary) {
            if (faults_.change == Fault::Drop) {
                // What erased flash reads as.
                std::memset(buffer, 0xFF, length);
                return os::IoResult{true, length, 0};
            }
            inner_->Seek(position_ % faults_.boundary);
        }
        return inner_->Read(buffer, length);
    }

    std::unique_ptr<os::IRawVolume> inner_;
    const BlockFaults& faults_;
    std::uint64_t position_ = 0;
    std::uint64_t reads_ = 0;
};

// The bay, recorded, with the volumes the run opens on E: made faulty.
class RecordedBay : public os::IDriveSystem {
public:
    RecordedBay(std::vector<SimDriveConfig> drives, const BlockFaults& faults)
        : bay(std::move(drives)), recording(bay), faults_(faults) {}

    std::optional<std::vector<std::string>> LogicalDriveStrings() override {
        return recording.LogicalDriveStrings();
    }
    os::DriveType GetDriveType(const std::string& d) override { return recording.GetDriveType(d); }
    std::optional<std::int32_t> BusType(const std::string& d) override {
        return recording.BusType(d);
    }
    std::optional<os::DiskGeometry> Geometry(const std::string& d) override {
        return recording.Geometry(d);
    }
    std::optional<os::DiskFreeSpace> FreeSpace(const std::string& d) override {
        return recording.FreeSpace(d);
    }
    std::optional<std::uint64_t> ByteLength(const std::string& d) override {
        return recording.ByteLength(d);
    }
    std::unique_ptr<os::IScsiDevice> OpenScsi(const std::string& d) override {
        return recording.OpenScsi(d);
    }
    std::unique_ptr<os::IMediaChangeSwitch> OpenMediaChangeSwitch(const std::string& d) override {
        return recording.OpenMediaChangeSwitch(d);
    }
    std::unique_ptr<os::IRawVolume> OpenVolume(const std::string& d, os::VolumeAccess a,
                                               os::VolumeShare s) override {
        auto v = recording.OpenVolume(d, a, s);
        // The run's volumes; the selection's read-only look at the drive's start is left alone.
        if (!v || a != os::VolumeAccess::ReadWrite)
            return v;
        return std::make_unique<FaultyVolume>(std::move(v), faults_);
    }

    os::sim::SimDriveBay bay;
    os::sim::RecordingDriveSystem recording;

private:
    const BlockFaults& faults_;
};

struct Case {
    Fault fault;
    int mode;
    std::uint64_t index; // over both passes: 0 .. 2 * blocks - 1
};

std::string Describe(const Case& c) {
    return std::string(FaultName(c.fault)) + " " + std::to_string(c.index) +
           (c.mode == kFullTestMode ? " (Full Test)" : " (Quick Test)");
}

// The box that the run must end with (its first after the confirmation), and whether the
// system's text must follow it; nothing for a closed window.
struct Expected {
    std::optional<std::string> box;
    std::optional<std::string> systemText;
    SizeTestOutcome outcome = SizeTestOutcome::FailureReported;
};

Expected ExpectedEnd(const Case& c, std::uint64_t blocks, std::uint64_t step) {
    const bool verifyPass = c.index >= blocks;
    const std::uint64_t k = verifyPass ? c.index - blocks : c.index;
    const std::uint64_t bytes = k * step * 512;
    const Expected genuine{kGenuineVerdict, std::nullopt, SizeTestOutcome::Genuine};
    switch (c.fault) {
    case Fault::Vanish:
        return {verifyPass ? VerifyFailureText(bytes) : kWriteFailureAt + FormatSize(bytes),
                kGoneText};
    case Fault::ReadError:
        return {VerifyFailureText(bytes), kIoText};
    case Fault::WriteError:
        if (verifyPass)
            return genuine;
        return {kWriteFailureAt + FormatSize(bytes), kIoText};
    case Fault::Drop:
        if (verifyPass && k == 0)
            return {FirstSectorOverwrittenText(step * 512), std::nullopt};
        return {verifyPass ? VerifyFailureText(bytes) : WritePassVerifyFailureText(k * step, bytes),
                std::nullopt};
    case Fault::Wrap:
        // The write pass reads every block back at once, through the wrap: the loss shows in
        // the verify pass, at the first block.
        return {verifyPass ? VerifyFailureText(bytes) : FirstSectorOverwrittenText(bytes),
                std::nullopt};
    case Fault::Stop:
        return {kAbortVerdict, std::nullopt, SizeTestOutcome::Aborted};
    case Fault::Close:
        return {std::nullopt, std::nullopt, SizeTestOutcome::Aborted};
    case Fault::DeviceChange:
        return genuine;
    }
    return {};
}

// Fails the whole program: a run that does not end cannot be left behind to the next one.
[[noreturn]] void Hung(const std::string& what) {
    std::fprintf(stderr, "fault matrix: %s did not end within its time limit\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// One run of the matrix, start to end, with its checks. Returns false when the case was
// skipped because the fault does not exist at that block (a wrap at block 0 of a pass).
bool RunCase(const Case& c) {
    const std::string name = Describe(c);
    SCOPED_TRACE(name);
    const std::uint64_t step = TestStep(c.mode, 512, kSectors);
    const std::uint64_t blocks = kSectors / step;
    const bool verifyPass = c.index >= blocks;
    const std::uint64_t k = verifyPass ? c.index - blocks : c.index;
    if (c.fault == Fault::Wrap && k == 0)
        return false;

    SimDriveConfig tested = BayDrive("E:", kSize);
    SimDriveConfig other = BayDrive("F:", kSize);
    BlockFaults faults;
    switch (c.fault) {
    case Fault::ReadError:
        faults.failReadOf = c.index;
        break;
    case Fault::WriteError:
        if (!verifyPass)
            tested.writeErrors.push_back({k * step, k * step + kBlockSectors - 1});
        break;
    case Fault::Drop:
    case Fault::Wrap:
        if (!verifyPass) {
            tested.real = k * step * 512;
            tested.beyond = c.fault == Fault::Drop ? Beyond::Drop : Beyond::Wrap;
        } else {
            faults.changeFrom = c.index;
            faults.change = c.fault;
            faults.boundary = k * step * 512;
        }
        break;
    default:
        break;
    }

    // The faults that the user or the system brings: the worker waits before block i until the
    // test thread, as the window's thread, has acted.
    std::atomic<bool> reached{false};
    std::atomic<bool> released{false};
    CMeltrick* dialogSeen = nullptr;
    const bool userFault =
        c.fault == Fault::Stop || c.fault == Fault::Close || c.fault == Fault::DeviceChange;
    std::shared_ptr<os::sim::SimDrive> testedDrive;
    if (c.fault == Fault::Vanish) {
        faults.beforeBlock = [&](std::uint64_t block) {
            if (block == c.index)
                testedDrive->Pull();
        };
    }
    if (userFault) {
        faults.beforeBlock = [&](std::uint64_t block) {
            if (block != c.index || reached.exchange(true))
                return;
            const auto deadline = Clock::now() + kRunLimit;
            while (!released.load() && dialogSeen->RunControl().m_bTestRunning.load() != 0) {
                if (Clock::now() > deadline)
                    Hung(name + " (worker held)");
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        };
    }

    auto drives = std::make_unique<RecordedBay>(std::vector<SimDriveConfig>{tested, other}, faults);
    RecordedBay& bay = *drives;
    testedDrive = bay.bay.Drive("E:");
    auto system = std::make_unique<os::sim::SimSystem>();
    system->errorTexts[os::sim::kSimErrorIo] = kIoText;
    system->errorTexts[os::sim::kSimErrorGone] = kGoneText;
    os::Platform platform;
    platform.drives = std::move(drives);
    platform.system = std::move(system);

    HeadlessDialogHost host;
    auto dialog = std::make_unique<CMeltrick>(
        host, platform, [](const std::string&, int def) { return static_cast<std::uint32_t>(def); },
        [](const std::string&, int) { return true; });
    dialogSeen = dialog.get();
    host.windowProc = [&dialog](std::uint32_t m, WParam w, LParam l) {
        return dialog->WindowProc(m, w, l);
    };
    dialog->WindowProc(kWmSize, 0, 0);
    if (!dialog->OnInitDialog()) {
        ADD_FAILURE() << name << ": the window did not open";
        return true;
    }
    host.FireTimer(kDriveSelectTimer);
    if (c.mode == kFullTestMode)
        host.Click(kIdcFullTest);
    // The format offer is answered Yes on odd blocks and No on even ones.
    const bool formatYes = c.index % 2 == 1;
    host.answers = {kIdYes, formatYes ? kIdYes : kIdNo};
    host.Click(kIdcStartTest);

    bool closed = false;
    if (userFault) {
        const auto deadline = Clock::now() + kRunLimit;
        while (!reached.load()) {
            if (!dialog->RunControl().WorkerActive()) {
                ADD_FAILURE() << name << ": the run ended before the block";
                break;
            }
            if (Clock::now() > deadline)
                Hung(name + " (block never reached)");
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (reached.load()) {
            switch (c.fault) {
            case Fault::Stop:
                host.Click(kIdcStopTest);
                EXPECT_FALSE(host.Enabled(kIdcStopTest)) << name;
                break;
            case Fault::Close:
                // Closing waits for the worker, which resumes once the run flag is clear.
                dialog->WindowProc(kWmClose, 0, 0);
                closed = true;
                break;
            case Fault::DeviceChange:
                dialog->WindowProc(kWmDeviceChange, kDbtDevNodesChanged, 0);
                EXPECT_FALSE(host.Enabled(kIdcStartTest)) << name << ": a second run possible";
                host.FireTimer(kDriveSelectTimer);
                host.SelectComboLine(1);
                EXPECT_EQ(host.Text(kIdcDriveLetter), "F:") << name;
                break;
            default:
                break;
            }
        }
        released.store(true);
    }
    if (!dialog->RunControl().WaitForWorker(
            std::chrono::duration_cast<std::chrono::milliseconds>(kRunLimit)))
        Hung(name);

    // The end of every run.
    EXPECT_EQ(dialog->RunControl().LastOutcome(), ExpectedEnd(c, blocks, step).outcome) << name;
    EXPECT_EQ(dialog->RunControl().m_bTestRunning.load(), 0) << name;
    EXPECT_FALSE(host.Enabled(kIdcStopTest)) << name;
    if (!closed) {
        EXPECT_TRUE(host.Enabled(kIdcStartTest)) << name;
    }
    EXPECT_EQ(bay.bay.Drive("E:")->OpenHandles(), 0) << name << ": a handle left open";
    EXPECT_EQ(bay.bay.Drive("F:")->OpenHandles(), 0) << name;

    // The boxes: the confirmation, then one verdict or failure, the system's text after it.
    const Expected expected = ExpectedEnd(c, blocks, step);
    std::vector<std::string> boxes;
    for (const testing::ShownBox& b : host.Boxes())
        boxes.push_back(b.text);
    std::vector<std::string> wanted = {kConfirmText};
    if (expected.box)
        wanted.push_back(*expected.box);
    if (expected.systemText)
        wanted.push_back(*expected.systemText);
    EXPECT_EQ(boxes, wanted) << name;
    const bool verdict = expected.box == kGenuineVerdict || expected.box == kAbortVerdict;
    EXPECT_EQ(host.Formatted(), verdict && formatYes ? std::vector<int>{4} : std::vector<int>{})
        << name;

    // Every write inside the reported size, at a block position, on E: alone.
    std::uint64_t writes = 0;
    for (const VolumeOperation& op : bay.recording.Operations()) {
        if (op.kind != VolumeOperation::Kind::Write)
            continue;
        EXPECT_EQ(op.drive, "E:") << name << ": a write on another drive";
        ++writes;
        EXPECT_EQ(op.offset % (step * 512), 0u) << name << ": write at " << op.offset;
        EXPECT_EQ(op.length, kBlockBytes) << name;
        EXPECT_LE(op.offset + op.length, kSize) << name << ": write past the reported size";
    }
    EXPECT_LE(writes, blocks) << name;
    if (c.fault == Fault::Stop || c.fault == Fault::Close) {
        EXPECT_EQ(writes, std::min(c.index, blocks)) << name << ": a block written after Stop";
    }
    dialog.reset();
    // Closing adds nothing either.
    EXPECT_EQ(host.Boxes().size(), wanted.size()) << name;
    return true;
}

// The blocks a fault is placed at: all of both passes, or in a sampled build each pass's first
// and last block and a few drawn between them.
std::vector<std::uint64_t> BlocksToFault(std::uint64_t blocks, std::mt19937_64& rng) {
    std::vector<std::uint64_t> chosen;
    if (testing::RunWholeSuites()) {
        for (std::uint64_t i = 0; i < 2 * blocks; ++i)
            chosen.push_back(i);
        return chosen;
    }
    std::set<std::uint64_t> drawn = {0, blocks - 1, blocks, 2 * blocks - 1};
    std::uniform_int_distribution<std::uint64_t> any(0, 2 * blocks - 1);
    while (drawn.size() < 8)
        drawn.insert(any(rng));
    return {drawn.begin(), drawn.end()};
}

TEST(FaultMatrix, EveryFaultAtEveryBlockOfBothPassesInBothModes) {
    const Fault all[] = {Fault::Vanish, Fault::ReadError, Fault::WriteError, Fault::Drop,
                         Fault::Wrap,   Fault::Stop,      Fault::Close,      Fault::DeviceChange};
    std::mt19937_64 rng(
        testing::RunWholeSuites() ? 0 : testing::DrawSeed("CORVANE_MATRIX_SEED", 20261213));
    int runs = 0;
    int wanted = 0;
    for (int mode : {0, kFullTestMode}) {
        const std::uint64_t blocks = kSectors / TestStep(mode, 512, kSectors);
        for (Fault fault : all) {
            for (std::uint64_t i : BlocksToFault(blocks, rng)) {
                // A wrap needs a block before it, in each pass.
                if (!(fault == Fault::Wrap && i % blocks == 0))
                    ++wanted;
                if (RunCase({fault, mode, i}))
                    ++runs;
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
    std::printf("fault matrix: %d runs%s\n", runs,
                testing::RunWholeSuites() ? ""
                                          : " (a drawn sample: CORVANE_WHOLE_SUITES=1 runs all)");
    EXPECT_EQ(runs, wanted);
    if (testing::RunWholeSuites()) {
        EXPECT_EQ(runs, 8 * (32 + 64) - 2 * 2);
    }
}

TEST(FaultMatrix, DecliningTheConfirmationTouchesNoVolume) {
    for (int mode : {0, kFullTestMode}) {
        BlockFaults faults;
        auto drives = std::make_unique<RecordedBay>(
            std::vector<SimDriveConfig>{BayDrive("E:", kSize), BayDrive("F:", kSize)}, faults);
        RecordedBay& bay = *drives;
        os::Platform platform;
        platform.drives = std::move(drives);
        platform.system = std::make_unique<os::sim::SimSystem>();
        HeadlessDialogHost host;
        CMeltrick dialog(
            host, platform,
            [](const std::string&, int def) { return static_cast<std::uint32_t>(def); },
            [](const std::string&, int) { return true; });
        host.windowProc = [&dialog](std::uint32_t m, WParam w, LParam l) {
            return dialog.WindowProc(m, w, l);
        };
        dialog.WindowProc(kWmSize, 0, 0);
        ASSERT_TRUE(dialog.OnInitDialog());
        host.FireTimer(kDriveSelectTimer);
        if (mode == kFullTestMode)
            host.Click(kIdcFullTest);
        host.answers = {kIdNo, kIdYes};
        host.Click(kIdcStartTest);
        EXPECT_FALSE(dialog.RunControl().WorkerActive());
        EXPECT_EQ(host.Boxes().size(), 1u);
        for (const VolumeOperation& op : bay.recording.Operations())
            EXPECT_NE(op.kind, VolumeOperation::Kind::Write);
        EXPECT_TRUE(host.Enabled(kIdcStartTest));
        EXPECT_FALSE(host.Enabled(kIdcStopTest));
        EXPECT_TRUE(host.Formatted().empty());
    }
}

} // namespace
} // namespace corvane
