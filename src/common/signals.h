#pragma once

// Signals reach the thread that starts the worker threads, never a worker:
// the output files hold termination signals back on that thread while a
// temporary file of theirs has a name (see output_file.h).

#include <functional>

namespace common {

// Runs `startThreads` so that the threads it starts never take a signal: on
// POSIX systems with every signal blocked on the calling thread meanwhile,
// which the new threads inherit for good (signals_posix.cpp). Windows has no
// signals to block: the console's Ctrl-C and closing events arrive on a
// thread of their own (signals_win32.cpp).
void StartThreadsWithoutSignals(const std::function<void()>& startThreads);

}  // namespace common
