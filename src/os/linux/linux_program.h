#pragma once
#include <string>
#include <vector>

namespace corvane::os::linux_os {

struct ProgramRun {
    bool started = false; // false: the program was not found or could not be started
    int exitStatus = -1;  // the exit status; -1 when it did not exit normally
    std::string output;   // what it wrote on stdout and stderr, interleaved
};

// The path of program in $PATH or in the system folders (/usr/sbin, /sbin, which an ordinary
// user's PATH often lacks); empty when it is nowhere.
std::string FindProgram(const std::string& program);

// Runs program (argv[0] a path) with input on its stdin, and waits for it to end.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& input);

} // namespace corvane::os::linux_os
