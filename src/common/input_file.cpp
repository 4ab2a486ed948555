#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "common/error.h"

namespace common {

namespace {

// Composed paths are limited as the console's messages are.
constexpr size_t kMaxPathLength = 1023;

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

int OpenAlongSearchOrder(const std::string& path, std::span<const std::string_view> searchOrder) {
    for (const std::string_view directory : searchOrder) {
        if (directory.size() + path.size() > kMaxPathLength) {
            continue;
        }
        const std::string composed = std::string(directory) + path;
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

std::vector<uint8_t> ReadInputFile(const std::string& path, std::span<const std::string_view> searchOrder) {
    const Descriptor file(OpenAlongSearchOrder(path, searchOrder));
    struct stat info{};
    if (file.get() < 0 || fstat(file.get(), &info) != 0 || info.st_size < 0 ||
        info.st_size > std::numeric_limits<int32_t>::max()) {
        Fail("Couldn't read file %s", path.c_str());
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    if (!ReadFully(file.get(), bytes.data(), bytes.size())) {
        Fail("Couldn't read file %s", path.c_str());
    }
    return bytes;
}

}  // namespace common
