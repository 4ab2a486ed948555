/*
 * Starts a program with posix_spawn in a given directory, with its standard output sent to a
 * temporary file and its standard error to /dev/null. It then waits for the child and reports its
 * wall time, exit status, peak resident memory and printed text. The temporary file is unlinked on
 * both the failing and the succeeding path.
 */
#include "timed_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

TimedProcess RunTimed(const std::string& executable, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory) {
    // mkstemp replaces the XXXXXX in place, so outPattern afterwards holds the real name used to
    // read and unlink the file.
    char outPattern[] = "/tmp/murken-bench-out-XXXXXX";
    const int out = mkstemp(outPattern);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child changes to `directory` before it runs the program, leaving the benchmark's own
    // working directory as it was.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // argv[0] is the executable path, followed by the arguments; argv points into words, which
    // must outlive the spawn call.
    std::vector<std::string> words{executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // The clock starts before the spawn, so the wall time includes process start-up, as a user
    // would wait for it.
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's descriptor is closed at once; the child holds its own duplicate as standard
    // output.
    close(out);
    if (spawned != 0) {
        unlink(outPattern);
        throw std::runtime_error("cannot start " + executable);
    }
    int status = 0;
    rusage usage{};
    // wait4 also fills in the child's resource usage; on Linux ru_maxrss is in kibibytes, hence
    // the division by 1024 below.
    wait4(child, &status, 0, &usage);
    TimedProcess run;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal reports 128 plus the signal number, as shells do; SIGKILL gives
    // 137.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::ifstream printed(outPattern, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(printed), {});
    unlink(outPattern);
    return run;
}
