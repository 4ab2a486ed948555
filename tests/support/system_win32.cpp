/*
 * Supplies the Windows answers to the same questions for the build run under Wine. A kill is
 * TerminateProcess with status 137, the number POSIX builds report for SIGKILL.
 */
#include <windows.h>

#include "support/system.h"

const bool kOnWindows = true;
const bool kEmulated = false;
const char* const kHelpContentName = "Content\\NAME";
const char* const kHelpDataDirectory = "murken-convert.exe";
const char* const kUnwritableDirectory = "Z:\\proc";

namespace {

constexpr UINT kKilledStatus = 137;

}  // namespace

const int kKilledExitStatus = kKilledStatus;

void KillThisProcess() {
    // The loop keeps the [[noreturn]] promise should the call return.
    for (;;) {
        TerminateProcess(GetCurrentProcess(), kKilledStatus);
    }
}

bool KilledAtOnce(int status) {
    return status == static_cast<int>(kKilledStatus);
}

unsigned ThisProcessNumber() {
    return GetCurrentProcessId();
}

int TerminationSignalsBlockedHere() {
    return 0;
}
