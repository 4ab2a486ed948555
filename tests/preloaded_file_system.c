/* Preloaded into the converter by the output safety tests: the file system
 * the outputs go to, as the test chooses it through the environment.
 *
 *   MURKEN_NO_UNNAMED_FILES  one that cannot make unnamed files, as some
 *                            cannot (O_TMPFILE refused with EOPNOTSUPP)
 *   MURKEN_DISK_ROOM=N       one with room for N bytes of new files, as a
 *                            small disk has, for anyone (mounting one needs
 *                            root): the files the converter makes take room
 *                            as they grow, and an unnamed file closed
 *                            without a name gives its room back, as the
 *                            file system frees it; a write that does not
 *                            fit writes what fits, and the next one fails
 *                            with ENOSPC
 *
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
static off_t used;                  /* the room the files made so far take */
static char made[kMaxDescriptors];  /* the descriptors of the files made */

static void* Real(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

/* The room for new files; -1 for a disk that does not run full. */
static off_t Room(void) {
    const char* room = getenv("MURKEN_DISK_ROOM");
    return room == NULL ? -1 : (off_t)strtoll(room, NULL, 10);
}

static int Made(int descriptor) {
    return descriptor >= 0 && descriptor < kMaxDescriptors && made[descriptor];
}

static int Open(const char* name, const char* path, int flags, va_list rest) {
    const int unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    const int creates = unnamed || (flags & O_CREAT) != 0;
    const mode_t mode = creates ? va_arg(rest, mode_t) : 0;
    if (unnamed && getenv("MURKEN_NO_UNNAMED_FILES") != NULL) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int descriptor = ((int (*)(const char*, int, ...))Real(name))(path, flags, mode);
    if (creates && descriptor >= 0 && descriptor < kMaxDescriptors) {
        pthread_mutex_lock(&lock);
        made[descriptor] = 1;
        pthread_mutex_unlock(&lock);
    }
    return descriptor;
}

int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int descriptor = Open("open", path, flags, rest);
    va_end(rest);
    return descriptor;
}

int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int descriptor = Open("open64", path, flags, rest);
    va_end(rest);
    return descriptor;
}

/* Writes as much of `count` bytes as fits into a file made here, at
 * `offset` when `positioned`, else at the file's position: what lies within
 * the file as it is, and as much beyond its end as there is room left. */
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
    if (!Made(descriptor) || Room() < 0) {
        return ((ssize_t(*)(int, const void*, size_t))Real("write"))(descriptor, data, count);
    }
    return WriteWhatFits(descriptor, data, count, 0, 0);
}

ssize_t pwrite(int descriptor, const void* data, size_t count, off_t offset) {
    if (!Made(descriptor) || Room() < 0) {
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
