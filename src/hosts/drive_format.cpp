/*
 * Formats a tested drive as one exFAT partition. It refuses when the platform has no formatter,
 * or, where target checks exist, when no pin names this drive or the recheck returns a refusal. It
 * logs each outcome's text and returns it, and only the formatter's result can set done.
 */
#include "hosts/drive_format.h"

#include "log/log_state.h"

namespace corvane {

FormatReport FormatTestedDrive(os::Platform& platform, const std::string& drive,
                               const std::optional<os::TargetPin>& pin) {
    if (!platform.formatter) {
        FormatReport none;
        none.text = "The drive " + drive + " was not formatted: this system has no formatter.";
        LogMessage(none.text);
        return none;
    }
    // Without target checks the pin is never consulted. With them, a missing pin or one for
    // another drive is refused before Recheck is ever called.
    if (os::ITargetSafety* targets = platform.targets.get()) {
        std::optional<std::string> refusal;
        if (!pin || pin->drive != drive)
            refusal = os::NotConfirmedText(drive);
        else
            refusal = targets->Recheck(*pin);
        if (refusal) {
            FormatReport refused;
            refused.text = "The drive " + drive + " was not formatted.\n\n" + *refusal;
            LogMessage(refused.text);
            return refused;
        }
    }
    LogMessage("Formatting ", drive, " with one exFAT partition");
    const os::FormatOutcome result =
        platform.formatter->FormatExfat(drive, [](const std::string& line) { LogMessage(line); });
    FormatReport report;
    report.done = result.done;
    if (result.done)
        report.text = "The drive " + result.device + " now holds one partition, " +
                      result.partition + ", with an exFAT file system.";
    else
        report.text = "The drive " + result.device + " was not formatted.\n\n" + result.error;
    LogMessage(report.text);
    return report;
}

} // namespace corvane
