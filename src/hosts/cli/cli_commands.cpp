/*
 * Lists corvane-cli's commands in the order they are registered with the parser; CliCommands hands
 * the table out as a span.
 */
#include "hosts/cli/cli_commands.h"

namespace corvane::cli {
namespace {

constexpr CliCommandEntry kCommands[] = {
    {CliCommand::Kind::Version, AddVersionCommand, RunVersionCommand},
    {CliCommand::Kind::List, AddListCommand, RunListCommand},
    {CliCommand::Kind::Info, AddInfoCommand, RunInfoCommand},
    {CliCommand::Kind::Test, AddTestCommand, RunTestCommand},
    {CliCommand::Kind::Fix, AddFixCommand, RunFixCommand},
};

} // namespace

std::span<const CliCommandEntry> CliCommands() {
    return kCommands;
}

} // namespace corvane::cli
