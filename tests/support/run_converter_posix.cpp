#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/run_converter.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What an ELF file says of the machine it runs on: its class and byte order
// (bytes 4 and 5 of its identification) and its machine (bytes 18 and 19).
std::string MachineOf(const std::string& file) {
    std::string head(20, '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    return in ? head.substr(4, 2) + head.substr(18, 2) : std::string();
}

// Under emulation, a program built for the emulated machine (the converter,
// or a copy of it) starts through the emulator; the machine's own programs
// start as they are. "/proc/self/exe" is this test executable, which the
// emulator shows as itself.
std::vector<std::string> CommandFor(const std::string& executable) {
    if (kEmulated && MachineOf(executable) == MachineOf("/proc/self/exe")) {
        return {MURKEN_TEST_EMULATOR, executable};
    }
    return {executable};
}

RunResult RunCommand(std::vector<std::string> argvStrings, const fs::path& directory) {
    // Output goes to files rather than pipes so that a large output cannot
    // block the child.
    const ScratchDir streams;
    const std::string outPath = (streams / "out").string();
    const std::string errPath = (streams / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    std::vector<char*> argv;
    for (std::string& s : argvStrings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + argvStrings.front());
    }
    int status = 0;
    waitpid(child, &status, 0);

    RunResult result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = Slurp(outPath);
    result.errors = Slurp(errPath);
    return result;
}

}  // namespace

RunResult RunProgram(const std::string& executable, const std::vector<std::string>& arguments,
                     const fs::path& directory) {
    std::vector<std::string> command = CommandFor(executable);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(std::move(command), directory);
}

// Root drops to the user nobody, whose rights on the scratch directories are
// those of any other user: it may read what is readable by all and write
// nothing.
RunResult RunProgramUnprivileged(const std::string& executable, const std::vector<std::string>& arguments,
                                 const fs::path& directory) {
    std::vector<std::string> command;
    if (geteuid() == 0) {
        command = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    const std::vector<std::string> converter = CommandFor(executable);
    command.insert(command.end(), converter.begin(), converter.end());
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(std::move(command), directory);
}

std::string Md5sumOf(const ScratchDir& dir, const std::string& file) {
    return RunProgram("/usr/bin/md5sum", {file}, dir.path()).output.substr(0, 32);
}

bool IsLeftReadOnly(const fs::path& file) {
    struct stat info{};
    return stat(file.c_str(), &info) == 0 && (info.st_mode & 0777) == 0400;
}
