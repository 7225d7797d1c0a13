#pragma once
// What the terminal learns of a drive and of its test, kept as figures for the closing line,
// the summary table and the JSON report.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deep/deep_result.h"
#include "hosts/cli/cli_map_record.h"
#include "hosts/cli/cli_written_blocks.h"
#include "os/device_identity.h"
#include "probe/probe_result.h"
#include "sizetest/run_words.h"
#include "sizetest/size_test_engine.h"
#include "sizetest/test_mode.h"
#include "speed/speed_classes.h"
#include "speed/speed_result.h"

namespace corvane::cli {

// The verdicts and their names are those of every host.
using corvane::Verdict;
using corvane::VerdictName;
using corvane::VerdictOf;
// The probe's finding as a script reads it: a drive that loses data past a size (limbo, wrap,
// chain) is fake, one that fails or does not hold still is faulty.
Verdict VerdictOf(const probe::ProbeResult& result);
// The exit code of one drive's test (cli_front_end.h).
int ExitCodeOf(std::optional<SizeTestOutcome> outcome);
int ExitCodeOf(const probe::ProbeResult& result);
// The deep test's finding: a drive that lost or aliased data is fake; one whose only faults are
// the read and write errors it reported, in their places, or that went away, is faulty.
Verdict VerdictOf(const deep::DeepResult& result);
int ExitCodeOf(const deep::DeepResult& result);
// The speed test's finding: a drive measured that falls short of the label it was held against
// is fake (its label is); one whose transfer failed is faulty.
Verdict VerdictOf(const speed::SpeedResult& result,
                  const std::vector<const speed::SpeedClass*>& label);

// The physical device behind a drive, beyond what the panel shows: what tells one stick of a
// batch from the next.
struct HardwareIdentity {
    std::string unitSerial;        // the unit serial number page, trimmed; empty when none
    std::string unitSerialProblem; // why the page the drive sent was not valid, when it was not
    os::DeviceIdentity device;     // the USB device or the card, where the system names them
    friend bool operator==(const HardwareIdentity&, const HardwareIdentity&) = default;
};

// Who the drive is, as the drive panel names it, and its size as the test takes it.
struct DriveIdentity {
    std::string name; // as the list keeps it ("E:", "sdb") or as given
    std::string vendor;
    std::string product;
    std::string revision;
    std::string bus;                // the panel's interface name ("USB", "---")
    std::string type;               // the panel's drive type ("Removable", "Fixed")
    std::uint64_t reportedSize = 0; // bytes: the geometry's product
    std::uint32_t sectorSize = 0;
    HardwareIdentity hardware;
};

// "Kingston DataTraveler 3.0", or "(no identity)" when neither is known.
std::string ModelText(const DriveIdentity& identity);

// A message box as the terminal showed it; questions carry the answer given.
struct ShownMessage {
    std::string caption;
    std::string text;
    std::optional<bool> answer;
};

struct FailurePoint {
    TestPass pass = TestPass::Write;
    TestFailure failure = TestFailure::Mismatch;
    std::uint64_t sector = 0;
    std::uint64_t bytes = 0;
};

// What the re-plug check found: whether what the run wrote was still there once the drive had
// been unplugged and plugged in again (a drive that keeps data in RAM loses it at power-off).
enum class ReplugOutcome {
    Kept,      // every block of the sample read back as written
    DataLost,  // some did not: the drive lost data at power-off
    NotBack,   // the drive did not come back in time
    NotTested, // the check could not run (detail says why)
};

struct ReplugResult {
    ReplugOutcome outcome = ReplugOutcome::NotTested;
    std::uint64_t blocksRead = 0; // blocks of the sample read back
    std::uint64_t bytesRead = 0;
    std::uint64_t blocksLost = 0; // of them, those that no longer read as written
    std::uint64_t bytesLost = 0;
    std::uint32_t timeoutSeconds = 0;
    std::string backAs; // the name the drive came back under
    // The drives that came instead, as the check named them ("sdc, serial 1234"); untouched.
    std::vector<std::string> others;
    std::string detail; // why not tested
};

// One drive's test: filled by its view while the worker runs, completed when it has ended.
struct DriveReport {
    DriveIdentity identity;
    TestMode mode = TestMode::Quick; // Quick or Full; a probe or deep run has its own figures
    std::uint64_t blocksPerPass = 0;
    std::uint64_t stepSectors = 0;
    std::uint64_t blocksWritten = 0;
    std::uint64_t blocksVerified = 0;
    TestPass pass = TestPass::Write; // the pass that ran last
    std::optional<FailurePoint> failure;
    std::optional<std::uint64_t> probableRealSize;
    std::vector<ShownMessage> messages;
    std::chrono::system_clock::time_point started{};
    double seconds = 0;
    std::optional<SizeTestOutcome> outcome;
    // Why no test ran, when the terminal knows more than the outcome says.
    std::string notTested;
    // What the probe found, when the probe ran instead of the Quick or Full Test; its blocks
    // are counted in blocksWritten and blocksVerified (blocks of 4 KiB read back).
    std::optional<probe::ProbeResult> probe;
    // What the deep test found, when it ran; its blocks are counted in blocksWritten and
    // blocksVerified (blocks of 4 KiB read back: samples and the verify pass).
    std::optional<deep::DeepResult> deep;
    // What the speed test measured, when it ran, and the classes the label claims.
    std::optional<speed::SpeedResult> speed;
    std::vector<const speed::SpeedClass*> speedLabel;
    // What the mode that ran cannot see, said after a probe and after a pass.
    std::string cannotSee;
    // What the Quick or Full Test drew on the map, as the window would have drawn it.
    MapRecord map;
    // What the run wrote and verified, for the re-plug check to read again; null when the run
    // did not pass or its mode leaves nothing to check.
    std::shared_ptr<const IWrittenBlocks> written;
    // The re-plug check's result, when it was asked for.
    std::optional<ReplugResult> replug;

    // The verdict of the mode, then of the re-plug check: a drive that passed the mode and lost
    // data at power-off is fake, and one the check could not read again is not tested.
    Verdict verdict() const;
    Verdict modeVerdict() const;
    int exitCode() const;
    // A run started on the drive (a test or a probe).
    bool ran() const;
};

// The mode of a report: "quick", "full", "probe", "deep" or "speed".
const char* ModeName(const DriveReport& report);

} // namespace corvane::cli
