/*
 * Builds the parser from the command table, parses, and turns the library's outcome into an exit
 * code. Each entry's add registers its subcommand and binds its options into command before the
 * parse.
 */
#include "hosts/cli/cli_arguments.h"

#include <CLI/CLI.hpp>

#include "hosts/cli/cli_commands.h"
#include "hosts/cli/cli_front_end.h"

namespace corvane::cli {

std::optional<int> ParseCommandLine(int argc, const char* const* argv, CliCommand& command) {
    CLI::App cli{"Corvane: exposes counterfeit and failing flash drives", "corvane-cli"};
    // At most one command here, so that a misspelt one is named as the argument not expected;
    // none at all is refused below.
    cli.require_subcommand(0, 1);
    cli.set_version_flag("--version", std::string("corvane-cli ") + CORVANE_VERSION_TEXT,
                         "print the program's name and version");
    cli.footer(
        "Exit codes: 0 genuine, 1 a failure was reported (faulty or fake; for --speed, short of "
        "the --label), 2 stopped, "
        "3 no test ran (bad arguments, unknown drive, no sectors, not confirmed or cancelled). "
        "With several drives, the worst of them.\nSet CORVANE_SIM to a bay file to test "
        "simulated drives.");
    for (const CliCommandEntry& entry : CliCommands())
        entry.add(cli, command);
    try {
        cli.parse(argc, argv);
        // require_subcommand(0, 1) lets a bare program name pass the parse, so the missing command
        // is raised here and ends like any other parse error.
        if (cli.get_subcommands().empty())
            throw CLI::RequiredError("A subcommand");
    } catch (const CLI::ParseError& e) {
        // exit prints the help, version or error text. Success (help or version) maps to kExitOk,
        // anything else to kExitNoTest.
        const int code = cli.exit(e);
        return code == static_cast<int>(CLI::ExitCodes::Success) ? kExitOk : kExitNoTest;
    }
    return std::nullopt;
}

} // namespace corvane::cli
