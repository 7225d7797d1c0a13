/*
 * Adds the list subcommand and runs it. Without --json, it prints the drive combo's lines as the
 * window shows them, each followed by an indented identity line. With --json, it prints one
 * document holding each drive's identity, size and hardware.
 */
#include <CLI/CLI.hpp>

#include <cstdio>

#include "hosts/cli/cli_commands.h"
#include "hosts/cli/cli_drive.h"
#include "hosts/cli/cli_hardware_identity.h"
#include "hosts/cli/cli_report_json.h"

namespace corvane::cli {

void AddListCommand(CLI::App& cli, CliCommand& command) {
    CLI::App* list = cli.add_subcommand("list", "list the removable drives that can be tested");
    list->add_flag("--json", command.json,
                   "print one JSON document on stdout: each drive's identity and size");
    list->callback([&command] { command.kind = CliCommand::Kind::List; });
}

// The drive combo's lines, one per drive, or the status line when no drive qualifies.
int RunListCommand(CCorvaneApp& app, CliFrontEnd& frontEnd, const CliCommand& command) {
    const std::unique_ptr<CliDriveSession> session = CliDriveSession::Open(app, frontEnd);
    if (!session) {
        // Without drive access, the exit code is kExitNoTest, and only --json prints anything: an
        // error document.
        if (command.json)
            std::printf(
                "%s\n",
                ErrorReportJson("list", kExitNoTest, "no drive access on this platform").c_str());
        return kExitNoTest;
    }
    os::Platform& platform = app.Platform();
    if (command.json) {
        std::vector<DriveIdentity> drives;
        for (const auto& record : session->state.m_DeviceList) {
            DriveIdentity identity = IdentifyDrive(*platform.drives, record.get(), record->m_drive);
            // Each listed drive is asked for its hardware identity here, so a --json listing
            // queries every drive in the list.
            identity.hardware =
                ReadHardwareIdentity(*platform.drives, *platform.system, record->m_drive);
            drives.push_back(std::move(identity));
        }
        std::printf("%s\n", ListReportJson(drives).c_str());
        return kExitOk;
    }
    const std::vector<std::string>& lines = session->view.ComboLines();
    // An empty combo prints the view's status line instead, the same text the window's status
    // control holds.
    if (lines.empty())
        std::printf("%s\n", session->view.Text(kIdcStatus).c_str());
    const auto& list = session->state.m_DeviceList;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::printf("%s\n", lines[i].c_str());
        // The combo's lines are the list's records, in order.
        if (i < list.size()) {
            const std::string identity = IdentityLineText(
                ReadHardwareIdentity(*platform.drives, *platform.system, list[i]->m_drive));
            // A drive with no known identity gets no indented line.
            if (!identity.empty())
                std::printf("    %s\n", identity.c_str());
        }
    }
    return kExitOk;
}

} // namespace corvane::cli
