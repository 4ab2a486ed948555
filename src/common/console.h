#pragma once

// The console the process writes on (console_posix.cpp, console_win32.cpp).

namespace common {

// How many processes share this process's console window: 1 when the
// process is alone on a console of its own, as Windows starts a console
// program from Explorer; 0 where there is no console to ask, or the
// system has no such count (POSIX systems).
unsigned ConsoleProcessCount();

}  // namespace common
