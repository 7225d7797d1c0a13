/*
 * Adds the fix subcommand to the CLI11 parser, whose options fill a CliCommand, and runs it. The
 * run refuses when no one can confirm, opens the drive session, copies the options into a
 * FixRequest and hands it to RunFix with a terminal dialogue. The dialogue prints questions and
 * steps, sends refusals to stderr, and sets a flag on Ctrl+C that the run reads through
 * Interrupted().
 */
#include <CLI/CLI.hpp>

#include <atomic>
#include <cstdio>

#include "fake/size_text.h"
#include "hosts/cli/cli_commands.h"
#include "hosts/cli/cli_drive.h"
#include "hosts/cli/cli_drive_choice.h"
#include "hosts/cli/cli_fix_run.h"
#include "hosts/cli/cli_terminal.h"
#include "sizetest/size_test_texts.h"

namespace corvane::cli {
namespace {

// The fix at a terminal: the questions asked there (with --yes, the answer printed instead),
// the steps on stdout, the refusals on stderr, Ctrl+C stops it.
class TerminalFixDialogue : public FixDialogue {
public:
    // The status line redraws in place only when stdout can redraw. The interrupt flag is
    // installed here, before any question, so a Ctrl+C at any point of the run sets it.
    explicit TerminalFixDialogue(bool yes)
        : yes_(yes),
          console_(stdout, TerminalRedraws(stdout) ? StatusLine::Terminal : StatusLine::Plain,
                   false) {
        InstallInterruptFlag(interrupted_);
    }

    Answer Ask(const std::string& question) override {
        const std::string prompt = std::string(kConfirmCaption);
        // With --yes the question and its answer are still printed, so the output records what was
        // confirmed.
        if (yes_) {
            std::printf("%s\n%s [Yes]\n", question.c_str(), prompt.c_str());
            std::fflush(stdout);
            return Answer::Yes;
        }
        // When stdout is piped, the question goes to stderr so the person at the terminal still
        // sees it; the default answer is No.
        std::FILE* ask = IsTerminal(stdout) ? stdout : stderr;
        std::fprintf(ask, "%s\n", question.c_str());
        return AskYesNo(prompt + " [y/N] ", ask);
    }
    void Say(const std::string& text) override { std::printf("%s\n", text.c_str()); }
    void Refuse(const std::string& line) override {
        std::fprintf(stderr, "corvane-cli: %s\n", line.c_str());
    }
    const std::atomic<bool>& Interrupted() override { return interrupted_; }
    CliConsole& Console() override { return console_; }

private:
    bool yes_;
    std::atomic<bool> interrupted_{false};
    CliConsole console_;
};

} // namespace

void AddFixCommand(CLI::App& cli, CliCommand& command) {
    CLI::App* fix = cli.add_subcommand(
        "fix", "make a fake drive usable at its real size: one partition inside the area that "
               "holds its data (everything on the drive is destroyed)");
    fix->add_option("drive", command.drive, "the drive, as list shows it (sdb), or a device path")
        ->required();
    // Both an unparsable size and a size of zero are rejected through CLI11's error. verifiedBytes
    // is set only when --size is given, and the run lets the probe find the area when it is unset.
    fix->add_option_function<std::string>(
        "--size",
        [&command](const std::string& text) {
            std::uint64_t bytes = 0;
            std::string error;
            if (!fake::ParseSize(text, bytes, error, fake::kWholeSize) || bytes == 0)
                throw CLI::ValidationError("--size", "'" + text +
                                                         "' is not a size (bytes, or such as "
                                                         "3GiB or 8GB)");
            command.verifiedBytes = bytes;
        },
        "the bytes from the start of the drive that hold their data, as a probe or deep test "
        "reported them; without it the probe finds them");
    fix->add_flag("--fat32", command.fat32,
                  "a FAT32 file system instead of exFAT (for small drives and old devices)");
    fix->add_flag("--yes", command.yes, "answer Yes to the questions");
    fix->add_flag("--allow-fixed", command.allowFixed,
                  "allow drives the system does not call removable");
    // Marks the command as a fix only when this subcommand was parsed.
    fix->callback([&command] { command.kind = CliCommand::Kind::Fix; });
}

int RunFixCommand(CCorvaneApp& app, CliFrontEnd& frontEnd, const CliCommand& command) {
    // Without --yes and without a terminal on stdin, no answer could come, so the command refuses
    // before anything is opened; ShownName keeps an overlong name readable.
    if (!command.yes && !StdinIsTerminal()) {
        std::fprintf(stderr,
                     "corvane-cli: no terminal to ask for confirmation on; pass --yes to confirm "
                     "that everything on %s may be destroyed\n",
                     ShownName(command.drive).c_str());
        return kExitNoTest;
    }
    const std::unique_ptr<CliDriveSession> session = CliDriveSession::Open(app, frontEnd);
    // A session that cannot be opened also ends with kExitNoTest.
    if (!session)
        return kExitNoTest;
    TerminalFixDialogue dialogue(command.yes);
    FixRequest request;
    request.drive = command.drive;
    request.verifiedBytes = command.verifiedBytes;
    request.fat32 = command.fat32;
    request.allowFixed = command.allowFixed;
    // FindListed may give null for a name missing from the list; the drive is then taken only when
    // --allow-fixed allows one the system does not call removable.
    return RunFix(app.Platform(), frontEnd.Simulated(), FindListed(session->state, command.drive),
                  request, dialogue);
}

} // namespace corvane::cli
