// corvane-cli's command line: the input split at NUL bytes into arguments, parsed by the
// command table as the program parses its own. A command line is taken or refused with an
// error, never anything else; what is taken names a command, and a drive for those that need
// one (an empty one is refused later, as not listed); the drive's listed name is stable.
#include <CLI/CLI.hpp>

#include "fuzz_support.h"
#include "hosts/cli/cli_commands.h"
#include "hosts/cli/cli_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::cli;
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size && args.size() < 16; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);

    CLI::App cli{"Corvane", "corvane-cli"};
    cli.require_subcommand(1);
    CliCommand command;
    for (const CliCommandEntry& entry : CliCommands())
        entry.add(cli, command);
    std::vector<std::string> reversed(args.rbegin(), args.rend()); // CLI11 takes them backwards
    try {
        cli.parse(reversed);
    } catch (const CLI::ParseError&) {
        return 0; // refused with a message (CLI11 prints it through exit())
    }
    const bool needsDrive =
        command.kind == CliCommand::Kind::Info || command.kind == CliCommand::Kind::Test;
    if (needsDrive) {
        const std::string listed = ListedName(command.drive);
        FUZZ_CHECK(ListedName(listed) == listed, command.drive + " -> " + listed);
    }
    return 0;
}
