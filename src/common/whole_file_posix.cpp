// Reading an input file whole on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/large_buffer.h"
#include "common/system_reason.h"
#include "common/whole_file.h"

namespace common {

namespace {

// Closes the descriptor on every return of ReadWholeFile; a negative one, from a failed open, is
// not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// read may stop short, so the loop continues from done until length bytes are in; EINTR retries
// the same read.
bool ReadFully(int descriptor, uint8_t* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = read(descriptor, data + done, length - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0) {
            errno = EIO;  // the file ended before its size: it shrank while it was read
        }
        // A failed read leaves read's own errno for LastSystemReason to word.
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

WholeFile ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
    // O_CLOEXEC keeps the descriptor out of any program this process execs.
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        // Tested before LastSystemReason runs, while errno is still open's.
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        reason = LastSystemReason();
        return missing ? WholeFile::Missing : WholeFile::Unreadable;
    }
    struct stat info{};
    if (fstat(file.get(), &info) != 0) {
        reason = LastSystemReason();
        return WholeFile::Unreadable;
    }
    // A directory opens, but is no file to read; nor is one of 2 GiB or more.
    if (S_ISDIR(info.st_mode) || info.st_size < 0 || info.st_size > std::numeric_limits<int32_t>::max()) {
        // Set by hand so that the refusal reads in the system's own words: EISDIR for a directory,
        // EFBIG for the size.
        errno = S_ISDIR(info.st_mode) ? EISDIR : EFBIG;
        reason = LastSystemReason();
        return WholeFile::Unreadable;
    }
    // Sized by fstat's answer; a file that shrinks meanwhile fails in ReadFully, and one that
    // grows is read only to that size.
    bytes = LargeBuffer(static_cast<size_t>(info.st_size));
    bytes.resize(static_cast<size_t>(info.st_size));
    if (!ReadFully(file.get(), bytes.data(), bytes.size())) {
        reason = LastSystemReason();
        return WholeFile::Unreadable;
    }
    return WholeFile::Read;
}

}  // namespace common
