#include <unistd.h>

#include "call_timer.h"

TimeAccount fileIoTime;

// The converter reads its input files and writes its outputs with read()
// and write() alone, and flushes each output with fsync() before giving it
// its name; all three are wrapped here. Progress lines go through stdio,
// whose own calls inside the C library are not wrapped.
extern "C" {

decltype(read) __real_read;
decltype(write) __real_write;
decltype(fsync) __real_fsync;

ssize_t __wrap_read(int descriptor, void* buffer, size_t count) {
    return fileIoTime.TimedCall(__real_read, descriptor, buffer, count);
}

ssize_t __wrap_write(int descriptor, const void* buffer, size_t count) {
    return fileIoTime.TimedCall(__real_write, descriptor, buffer, count);
}

int __wrap_fsync(int descriptor) {
    return fileIoTime.TimedCall(__real_fsync, descriptor);
}

}  // extern "C"
