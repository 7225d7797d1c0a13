#pragma once
// The re-plug check: after a mode's passes the user unplugs the drive and plugs it in again,
// and a spread sample of what the run wrote is read back. A drive that answers reads from RAM
// passes every test until it loses power; this is the one moment it cannot hide.
#include <atomic>
#include <chrono>
#include <string>

#include "hosts/cli/cli_console.h"
#include "hosts/cli/cli_report.h"
#include "os/platform.h"

namespace corvane::cli {

inline constexpr std::uint32_t kDefaultReplugSeconds = 300;
// How many blocks of what the run wrote are read back: enough to see a loss of a small share
// of them, few enough to take seconds.
inline constexpr std::uint64_t kReplugSampleBlocks = 4096;

// What tells a drive from another after it was unplugged: its unit serial number and the
// serials of its USB device or card, as far as it has them. Empty when it has none: a name
// alone (which the system may give to whatever is plugged in next) never identifies a drive.
std::string ReplugKey(const HardwareIdentity& hardware);

// Asks for report's drive to be unplugged and plugged in again, waits (up to timeout) for it
// to go and for the same drive (its key and its size) to come back, then reads back a sample of
// report.written. Every other drive that comes is left alone and named once. Ends early when
// interrupted turns true.
ReplugResult RunReplugCheck(os::Platform& platform, CliConsole& console, const DriveReport& report,
                            std::chrono::seconds timeout, const std::atomic<bool>& interrupted);

// The check's result in one line, as the console prints it after the mode's texts.
std::string ReplugResultText(const std::string& drive, const ReplugResult& result);

} // namespace corvane::cli
