#pragma once
// The fix of a fake drive: one partition inside the area that holds its data. The terminal's
// fix command and the desktop window run the same checks, questions and steps; only how they
// ask and tell differs.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "drives/drive_state.h"
#include "hosts/cli/cli_console.h"
#include "hosts/cli/cli_terminal.h"
#include "os/platform.h"

namespace corvane::cli {

struct FixRequest {
    std::string drive;
    // The bytes from the start of the drive that hold their data; without them the probe
    // finds them.
    std::optional<std::uint64_t> verifiedBytes;
    bool fat32 = false;
    bool allowFixed = false;
};

// How the fix speaks with the person who asked for it.
class FixDialogue {
public:
    virtual ~FixDialogue() = default;
    // The question before anything is written; its answer.
    virtual Answer Ask(const std::string& question) = 0;
    // A step taken, a result, or the commands shown for a simulated drive.
    virtual void Say(const std::string& text) = 0;
    // Why nothing (or nothing more) was written, in one line.
    virtual void Refuse(const std::string& line) = 0;
    // Turns true when the person wants the fix to stop.
    virtual const std::atomic<bool>& Interrupted() = 0;
    // Where the probe shows itself when no size was given.
    virtual CliConsole& Console() = 0;
};

// Fixes the drive request names: the same drive checks as every destructive command, its
// questions, then the partition and the file system (on a simulated drive the commands are
// shown and nothing is written). listed is the drive list's record of that drive, or null.
// Returns the exit code of corvane-cli fix. Moves platform's drives behind pins once the
// question is answered, as a destructive command does.
int RunFix(os::Platform& platform, bool simulated, const std::shared_ptr<CDevice>& listed,
           const FixRequest& request, FixDialogue& dialogue);

} // namespace corvane::cli
