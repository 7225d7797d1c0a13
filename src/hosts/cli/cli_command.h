#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "probe/probe_engine.h"
#include "sizetest/test_mode.h"

namespace corvane::cli {

// The command the command line asked for, with its arguments.
struct CliCommand {
    enum class Kind { Version, List, Info, Test, Fix };
    Kind kind = Kind::Version;
    // info: the drive asked for ("E:", "e", "sdb", "/dev/sdb").
    std::string drive;
    // test: the drives to test, in the order given; each is tested by its own worker.
    std::vector<std::string> drives;
    // test: the mode (--full, --probe, --deep or --speed; the Quick Test without them); answers to
    // the confirmation and the format offer; a drive the system does not call removable allowed.
    TestMode mode = TestMode::Quick;
    bool yes = false;
    bool format = false;
    bool allowFixed = false;
    // One JSON document on stdout; every message and the progress go to stderr.
    bool json = false;
    // No status lines, no closing lines and no summary: only the drives' messages and errors.
    bool quiet = false;
    // test --probe: the largest write cache the probe's flushes empty.
    std::uint64_t cacheLimitBytes = probe::kDefaultCacheLimitBytes;
    // test --deep: ended at the first loss, or going on with a stopped run of the same drive.
    bool stopAtFirst = false;
    bool resume = false;
    // test --speed: the classes the package claims (--label), as given.
    std::string speedLabel;
    // test: the folder each drive's JSON and HTML reports are filed in (--report-dir), and the
    // table each drive's row is added to (--csv); empty when not asked for.
    std::string reportDir;
    std::string csvFile;
    // test --replug: after the mode, the drive is unplugged and plugged in again and what the
    // run wrote is read back; the wait for it ends after this many seconds.
    bool replug = false;
    std::uint32_t replugTimeoutSeconds = 300;
    // fix: the verified area given instead of probing for it, and FAT32 in place of exFAT.
    std::optional<std::uint64_t> verifiedBytes;
    bool fat32 = false;
};

} // namespace corvane::cli
