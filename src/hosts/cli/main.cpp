/*
 * Runs the command-line program: it parses the command line into a command, builds the host
 * platform, and starts the app with a terminal front end whose exit code becomes the process's.
 */
#include <cstdio>

#include "app/corvane_app.h"
#include "hosts/cli/cli_arguments.h"
#include "hosts/cli/cli_front_end.h"
#include "hosts/host_platform.h"

using namespace corvane;
using cli::CliCommand;
using cli::CliFrontEnd;
using cli::kExitNoTest;
using cli::ParseCommandLine;

int main(int argc, char** argv) {
    CliCommand command;
    // A parse that yields a code ends the run with that code before any platform is made.
    if (const std::optional<int> ended = ParseCommandLine(argc, argv, command))
        return *ended;

    HostPlatform front = MakeHostPlatform();
    if (!front.platform) {
        std::fprintf(stderr, "corvane-cli: %s\n", front.error.c_str());
        return kExitNoTest;
    }
    CliFrontEnd frontEnd(command, front.simulated);
    CCorvaneApp app(*front.platform, AppNameFromPath(front.platform->system->ExecutablePath()));
    app.InitInstance(frontEnd);
    if (!app.Started())
        return kExitNoTest;
    return frontEnd.ExitCode();
}
