#include <cstdio>
#include <cstdlib>

#include "common/fatal.h"

// Ignores the message, flushes standard output and exits with status 1.
void Sys_Terminate(const char*) {
    std::fflush(stdout);
    std::exit(1);
}
