#include "hosts/drive_format.h"

#include "log/log_state.h"
#include "os/linux/linux_drive_format.h"

namespace corvane {

FormatReport FormatTestedDrive(const std::string& drive, os::ITargetSafety* targets,
                               const std::optional<os::TargetPin>& pin) {
    if (targets != nullptr) {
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
    const os::linux_os::DriveFormatResult result =
        os::linux_os::FormatDriveExfat(drive, [](const std::string& line) { LogMessage(line); });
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
