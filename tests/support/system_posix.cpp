/*
 * Supplies the POSIX answers to the tests' system questions: path and status constants, plus a
 * kill, a status test, the process id and a signal-mask count, each a thin system call.
 */
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string_view>

#include "support/system.h"

const bool kOnWindows = false;
const bool kEmulated = std::string_view(MURKEN_TEST_EMULATOR) != "";
const char* const kHelpContentName = "Content/NAME";
const char* const kHelpDataDirectory = "/usr/share/games/murken/";
const char* const kUnwritableDirectory = "/proc";
// Matches what a shell reports for a signal death, 128 plus the signal number, 137 here.
const int kKilledExitStatus = 128 + SIGKILL;

void KillThisProcess() {
    // The loop keeps the [[noreturn]] promise should raise ever return.
    for (;;) {
        raise(SIGKILL);
    }
}

bool KilledAtOnce(int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

unsigned ThisProcessNumber() {
    return static_cast<unsigned>(getpid());
}

int TerminationSignalsBlockedHere() {
    sigset_t mask;
    // Passing a null new set only reads the calling thread's mask.
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    int blocked = 0;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        blocked += sigismember(&mask, signalNumber) == 1 ? 1 : 0;
    }
    return blocked;
}
