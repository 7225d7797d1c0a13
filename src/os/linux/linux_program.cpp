/*
 * Finds programs on disk and runs them with a string on their stdin, collecting their combined
 * output and exit status. FindProgram yields the path that RunProgram needs as argv[0], since
 * posix_spawn does not search PATH.
 */
#include "os/linux/linux_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace corvane::os::linux_os {
namespace {

bool IsExecutable(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to an executable regular file passes; access checks with the
    // real user's ids.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

void CloseBoth(int fds[2]) {
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0)
            ::close(fds[i]);
}

} // namespace

std::string FindProgram(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return IsExecutable(program) ? program : "";
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    // The system folders come after PATH, so PATH wins; with PATH unset the list begins with an
    // empty entry, which is skipped.
    folders += ":/usr/local/sbin:/usr/sbin:/sbin:/usr/bin:/bin";
    std::istringstream split(folders);
    std::string folder;
    while (std::getline(split, folder, ':')) {
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/" + program;
        if (IsExecutable(candidate))
            return candidate;
    }
    return "";
}

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& input) {
    ProgramRun run;
    if (argv.empty())
        return run;
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    // O_CLOEXEC keeps the parent's pipe ends out of the child, while dup2 gives the child fresh
    // copies on 0, 1 and 2 without the flag.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        CloseBoth(in);
        CloseBoth(out);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    // After this the parent closes the child's pipe ends; while it still held out[1], the read
    // below would never see end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return run;
    }
    run.started = true;
    // The input is small (a partition table's script): it fits in the pipe, so writing it
    // whole before reading cannot block on a program that writes first.
    std::size_t sent = 0;
    // A program that ends without reading its input must not end this process.
    std::signal(SIGPIPE, SIG_IGN);
    while (sent < input.size()) {
        const ssize_t n = ::write(in[1], input.data() + sent, input.size() - sent);
        // A failed write other than an interruption stops sending, and the rest of the input is
        // dropped.
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            sent += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    // Reads until every writer of the pipe has closed it, normally when the program ends.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0)
            run.output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal gives -1.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace corvane::os::linux_os
