/*
 * Adds the info subcommand and runs it. The named drive is found in the drive list and selected in
 * the view as the window would select it. Then the panel's captions and texts are printed,
 * followed by the hardware identity line; with --json, everything is printed as one JSON document
 * instead.
 */
#include <CLI/CLI.hpp>

#include <cstdio>

#include "hosts/cli/cli_commands.h"
#include "hosts/cli/cli_drive.h"
#include "hosts/cli/cli_hardware_identity.h"
#include "hosts/cli/cli_report_json.h"

namespace corvane::cli {

void AddInfoCommand(CLI::App& cli, CliCommand& command) {
    CLI::App* info = cli.add_subcommand("info", "show what the drive panel shows for a drive");
    info->add_option("drive", command.drive, "the drive, as list shows it (E:, sdb)")->required();
    info->add_flag("--json", command.json,
                   "print one JSON document on stdout: the drive's identity, size and panel");
    // The callback runs only when info appears on the command line, which is how the parsed
    // command learns its kind.
    info->callback([&command] { command.kind = CliCommand::Kind::Info; });
}

// Selects the drive's line and prints each panel field as "Caption: value".
int RunInfoCommand(CCorvaneApp& app, CliFrontEnd& frontEnd, const CliCommand& command) {
    // With --json, the error goes to stderr and an error document to stdout, so stdout still holds
    // exactly one JSON document.
    auto fail = [&command](const std::string& why) {
        std::fprintf(stderr, "corvane-cli: %s\n", why.c_str());
        if (command.json)
            std::printf("%s\n", ErrorReportJson("info", kExitNoTest, why).c_str());
        return kExitNoTest;
    };
    const std::unique_ptr<CliDriveSession> session = CliDriveSession::Open(app, frontEnd);
    if (!session) {
        if (command.json)
            std::printf(
                "%s\n",
                ErrorReportJson("info", kExitNoTest, "no drive access on this platform").c_str());
        return kExitNoTest;
    }
    const std::string wanted = ListedName(command.drive);
    const auto& list = session->state.m_DeviceList;
    std::size_t index = 0;
    // Names are compared after ListedName, so the drive can be given as list shows it; reaching
    // the end of the list means no match.
    while (index < list.size() && list[index]->m_drive != wanted)
        ++index;
    if (index == list.size())
        return fail(command.drive +
                    " is not a listed removable drive (corvane-cli list shows them)");
    // The panel fields fill only after the selection change, so the combo index must be set first.
    session->view.ComboSetCurSel(static_cast<int>(index));
    session->state.OnDriveSelChange();
    std::vector<PanelLine> panel;
    for (const PanelField& field : CDriveState::PanelFields())
        panel.emplace_back(field.caption, session->view.Text(field.id));
    os::Platform& platform = app.Platform();
    HardwareIdentity hardware = ReadHardwareIdentity(*platform.drives, *platform.system, wanted);
    if (command.json) {
        DriveIdentity identity = IdentifyDrive(*platform.drives, list[index].get(), wanted);
        identity.hardware = std::move(hardware);
        std::printf("%s\n", InfoReportJson(identity, panel).c_str());
        return kExitOk;
    }
    for (const auto& [caption, text] : panel)
        std::printf("%s: %s\n", caption.c_str(), text.c_str());
    // Below the panel's fields, which stay the panel's own.
    if (const std::string line = IdentityLineText(hardware); !line.empty())
        std::printf("%s\n", line.c_str());
    return kExitOk;
}

} // namespace corvane::cli
