/*
 * Opens input files by trying a list of printf formats in order, each filled with the requested
 * path. Output files are written to temporary siblings, and each one replaces its target only when
 * closed. Writers call File_Open, then File_Write, then File_Close. A fixed table tracks up to
 * four open outputs; both the signal handler and File_DiscardUnfinished walk it to remove leftover
 * temporaries.
 */
#include "common/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "common/log.h"

namespace {

constexpr size_t kPathBufferSize = 1024;

// Each format takes the path through one %s: the first tries the path as given, and the others put
// a data directory in front, so "a.wad" becomes that directory followed by "/a.wad".
const std::vector<std::string> kDataDirectoryFormats = {
    "%s",
    "/usr/share/games/murken/%s",
    "/usr/local/share/games/murken/%s",
    "/usr/local/share/murken/%s",
};

std::vector<std::string> searchFormats = kDataDirectoryFormats;

// An output file being written: its descriptor, the temporary file that
// receives the bytes and the target it replaces when complete. The names are
// fixed-size so that a signal handler can remove the temporary file.
struct UnfinishedOutput {
    int descriptor = -1;
    bool closed = false;
    // Sixteen spare bytes hold the ".XXXXXX" suffix: a 1023-character path plus seven characters
    // plus the terminator needs 1031 of the 1040 bytes.
    char temporaryPath[kPathBufferSize + 16] = {};
    char targetPath[kPathBufferSize] = {};
};

constexpr int kMaxUnfinishedOutputs = 4;
UnfinishedOutput unfinished[kMaxUnfinishedOutputs];

// Removes the temporary file of every slot in use, then restores the default action and raises the
// signal again, so the process still ends as that signal would end it.
void RemoveUnfinishedOnSignal(int signalNumber) {
    for (const UnfinishedOutput& output : unfinished) {
        if (output.descriptor >= 0) {
            unlink(output.temporaryPath);
        }
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void InstallSignalCleanup() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        std::signal(signalNumber, RemoveUnfinishedOnSignal);
    }
}

UnfinishedOutput* FindUnfinished(int descriptor) {
    for (UnfinishedOutput& output : unfinished) {
        // The descriptor check keeps -1 from matching a free slot.
        if (output.descriptor == descriptor && descriptor >= 0) {
            return &output;
        }
    }
    return nullptr;
}

UnfinishedOutput* FreeUnfinishedSlot() {
    for (UnfinishedOutput& output : unfinished) {
        if (output.descriptor < 0) {
            return &output;
        }
    }
    return nullptr;
}

bool ComposePath(const std::string& format, const std::string& path, std::string& out) {
    char buffer[kPathBufferSize];
    const int length = std::snprintf(buffer, sizeof buffer, format.c_str(), path.c_str());
    // A format error, or a composed path that would not fit in 1024 bytes, counts as a miss, and
    // the caller tries the next format.
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer) {
        return false;
    }
    out.assign(buffer, static_cast<size_t>(length));
    return true;
}

int OpenAlongSearchOrder(const std::string& path) {
    std::string composed;
    for (const std::string& format : searchFormats) {
        if (!ComposePath(format, path, composed)) {
            continue;
        }
        const int descriptor = open(composed.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor >= 0) {
            return descriptor;
        }
    }
    return -1;
}

bool ReadFully(int descriptor, uint8_t* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = read(descriptor, data + done, length - done);
        // An interrupted read is retried; reaching end of file before `length` bytes counts as
        // failure.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int File_Open(const std::string& path) {
    UnfinishedOutput* output = FreeUnfinishedSlot();
    // A fifth concurrent output, or a path too long for the fixed buffers, is refused before
    // anything is created.
    if (path.size() >= kPathBufferSize || output == nullptr) {
        Sys_Error("File_Open: Couldn't create %s", path.c_str());
    }
    InstallSignalCleanup();
    std::snprintf(output->temporaryPath, sizeof output->temporaryPath, "%s.XXXXXX", path.c_str());
    std::snprintf(output->targetPath, sizeof output->targetPath, "%s", path.c_str());
    // The temporary file sits in the same directory as its target, so the later rename never
    // crosses directories.
    const int descriptor = mkostemp(output->temporaryPath, O_CLOEXEC);
    if (descriptor < 0) {
        Sys_Error("File_Open: Couldn't create %s", path.c_str());
    }
    output->descriptor = descriptor;
    return descriptor;
}

void File_Write(int descriptor, const void* data, int32_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    int64_t written = 0;
    while (written < length) {
        const ssize_t n = write(descriptor, bytes + written, static_cast<size_t>(length - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Reports -1 when the first write fails outright; otherwise it reports the bytes
            // written before the failure or before a zero-byte write.
            Sys_Error("File_Write: Miscounted %i < %i", n < 0 && written == 0 ? -1 : static_cast<int>(written),
                      length);
        }
        written += n;
    }
}

void File_Close(int descriptor) {
    UnfinishedOutput* output = FindUnfinished(descriptor);
    if (output == nullptr) {
        close(descriptor);
        return;
    }
    // Marked before closing so that, if close or rename fails, File_DiscardUnfinished unlinks the
    // temporary without closing it again; the slot is cleared only after the rename succeeds.
    output->closed = true;
    if (close(descriptor) != 0) {
        Sys_Error("File_Close: Couldn't finish %s", output->targetPath);
    }
    if (rename(output->temporaryPath, output->targetPath) != 0) {
        Sys_Error("File_Open: Unable to overwrite %s", output->targetPath);
    }
    *output = UnfinishedOutput{};
}

void File_SetReadOnly(const std::string& path) {
    chmod(path.c_str(), S_IRUSR);
}

void File_DiscardUnfinished() {
    for (UnfinishedOutput& output : unfinished) {
        if (output.descriptor >= 0) {
            if (!output.closed) {
                close(output.descriptor);
            }
            unlink(output.temporaryPath);
            output = UnfinishedOutput{};
        }
    }
}

MemBlock File_Read(const std::string& path) {
    const int descriptor = OpenAlongSearchOrder(path);
    if (descriptor < 0) {
        Sys_Error("Couldn't read file %s", path.c_str());
    }
    struct stat info{};
    // Sizes beyond the int32_t range are refused, because the block is allocated with an int32_t
    // size.
    if (fstat(descriptor, &info) != 0 || info.st_size < 0 ||
        info.st_size > std::numeric_limits<int32_t>::max()) {
        close(descriptor);
        Sys_Error("Couldn't read file %s", path.c_str());
    }
    MemBlock block = Mem_Alloc(static_cast<int32_t>(info.st_size));
    const bool complete = ReadFully(descriptor, block.data(), static_cast<size_t>(block.size()));
    close(descriptor);
    if (!complete) {
        Sys_Error("Couldn't read file %s", path.c_str());
    }
    return block;
}

std::span<const std::string> File_SearchFormats() {
    return searchFormats;
}

// Replaces the whole list; every entry must hold one %s and no other conversion, because
// ComposePath passes a single string.
void File_SetSearchFormats(std::span<const std::string> formats) {
    searchFormats.assign(formats.begin(), formats.end());
}
