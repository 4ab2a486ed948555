#pragma once

// What the tests must know of the system they are built for, and do the
// system's way with their own process (system_posix.cpp, system_win32.cpp).

#include <gtest/gtest.h>

// The Windows build of the tests runs under Wine, on Linux.
extern const bool kOnWindows;

// Programs of the Linux system check some outputs (strace, pngcheck,
// fluidsynth, timidity, deutex, the libinstpatch program); the Windows build
// of the tests cannot run them. Skips the rest of the test there, saying
// why.
#define SKIP_WITHOUT_LINUX_PROGRAM(program) \
    if (kOnWindows) GTEST_SKIP() << (program) << " is a Linux program, which the Windows build of the tests cannot run"

// A cross build's tests run under qemu's user-mode emulator (the
// CMAKE_CROSSCOMPILING_EMULATOR of a Linux toolchain file), which starts
// them and, through RunProgram, the converter; the machine's own programs
// run as they are. Some things cannot be done emulated: tracing the
// converter's system calls (strace would trace the emulator's), preloading
// a library of the machine's own into it, or a death test's child that
// starts this executable anew (which the kernel cannot run without the
// emulator). Such a test skips under emulation, saying why.
extern const bool kEmulated;
#define SKIP_UNDER_EMULATION(reason) \
    if (kEmulated) GTEST_SKIP() << "under emulation, " << (reason)

// What differs in what the converter says or is given on each system:
// where --help says the files are looked for, and a directory that takes no
// new file, whoever asks (Linux's /proc; under Wine the same, on drive Z:).
extern const char* const kHelpContentName;
extern const char* const kHelpDataDirectory;
extern const char* const kUnwritableDirectory;

// The exit status RunProgram reports for a converter killed with SIGKILL.
extern const int kKilledExitStatus;

// Ends this process at once, as a kill from outside does (SIGKILL; on
// Windows TerminateProcess): nothing of it runs after, no destructor, no
// handler.
[[noreturn]] void KillThisProcess();

// Whether a death test's child ended through KillThisProcess.
bool KilledAtOnce(int status);

// The number the system gives this process.
unsigned ThisProcessNumber();

// How many of SIGINT, SIGTERM, SIGHUP and SIGPIPE are blocked on the calling
// thread (POSIX systems only: Windows has no signal masks).
int TerminationSignalsBlockedHere();
