/* Preloaded into the converter by the output safety tests: a disk with room
 * for MURKEN_DISK_ROOM bytes of new files, as a small file system has, for
 * anyone (mounting one needs root). The files the converter creates take
 * room as they grow; an unnamed file that is closed without a name gives
 * its room back, as the file system frees it. A write that does not fit
 * writes what fits, and the next one fails with ENOSPC, as on a full disk.
 * Every other call goes through as it is. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

enum { kMaxDescriptors = 1024 };

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static off_t used;                     /* the room the files made so far take */
static char made[kMaxDescriptors];     /* the descriptors of the files made */

static off_t Room(void) {
    const char* room = getenv("MURKEN_DISK_ROOM");
    return room == NULL ? 0 : (off_t)strtoll(room, NULL, 10);
}

static void* Real(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

static void NoteMade(int descriptor) {
    if (descriptor >= 0 && descriptor < kMaxDescriptors) {
        pthread_mutex_lock(&lock);
        made[descriptor] = 1;
        pthread_mutex_unlock(&lock);
    }
}

static int Made(int descriptor) {
    return descriptor >= 0 && descriptor < kMaxDescriptors && made[descriptor];
}

static int Creates(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

static int OpenAs(const char* name, const char* path, int flags, va_list rest) {
    const mode_t mode = Creates(flags) ? va_arg(rest, mode_t) : 0;
    const int descriptor = ((int (*)(const char*, int, ...))Real(name))(path, flags, mode);
    if (Creates(flags)) {
        NoteMade(descriptor);
    }
    return descriptor;
}

int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int descriptor = OpenAs("open", path, flags, rest);
    va_end(rest);
    return descriptor;
}

int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int descriptor = OpenAs("open64", path, flags, rest);
    va_end(rest);
    return descriptor;
}

/* Writes as much of `count` bytes as fits, at `offset` when `positioned`,
 * else at the file's position: what lies within the file as it is, and as
 * much beyond its end as there is room left. */
static ssize_t WriteWhatFits(int descriptor, const void* data, size_t count, off_t offset, int positioned) {
    pthread_mutex_lock(&lock);
    struct stat before;
    fstat(descriptor, &before);
    const off_t at = positioned ? offset : lseek(descriptor, 0, SEEK_CUR);
    const off_t end = at + (off_t)count;
    const off_t growth = end > before.st_size ? end - before.st_size : 0;
    const off_t room = Room() - used;
    const off_t over = growth > room ? growth - room : 0;
    const size_t fitting = over >= (off_t)count ? 0 : count - (size_t)over;
    ssize_t written;
    if (count > 0 && fitting == 0) {
        errno = ENOSPC;
        written = -1;
    } else if (positioned) {
        written = ((ssize_t(*)(int, const void*, size_t, off_t))Real("pwrite"))(descriptor, data, fitting, offset);
    } else {
        written = ((ssize_t(*)(int, const void*, size_t))Real("write"))(descriptor, data, fitting);
    }
    struct stat after;
    if (written > 0 && fstat(descriptor, &after) == 0 && after.st_size > before.st_size) {
        used += after.st_size - before.st_size;
    }
    pthread_mutex_unlock(&lock);
    return written;
}

ssize_t write(int descriptor, const void* data, size_t count) {
    if (!Made(descriptor)) {
        return ((ssize_t(*)(int, const void*, size_t))Real("write"))(descriptor, data, count);
    }
    return WriteWhatFits(descriptor, data, count, 0, 0);
}

ssize_t pwrite(int descriptor, const void* data, size_t count, off_t offset) {
    if (!Made(descriptor)) {
        return ((ssize_t(*)(int, const void*, size_t, off_t))Real("pwrite"))(descriptor, data, count, offset);
    }
    return WriteWhatFits(descriptor, data, count, offset, 1);
}

ssize_t pwrite64(int descriptor, const void* data, size_t count, off_t offset) {
    return pwrite(descriptor, data, count, offset);
}

/* A file without a name goes as it is closed, and its room with it. */
int close(int descriptor) {
    if (Made(descriptor)) {
        pthread_mutex_lock(&lock);
        struct stat file;
        if (fstat(descriptor, &file) == 0 && file.st_nlink == 0) {
            used -= file.st_size;
        }
        made[descriptor] = 0;
        pthread_mutex_unlock(&lock);
    }
    return ((int (*)(int))Real("close"))(descriptor);
}
