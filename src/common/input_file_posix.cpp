// Input files on POSIX systems: the data directories of a Linux
// installation, under the prefixes /usr and /usr/local.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/input_file.h"
#include "common/whole_file.h"

namespace common {

namespace {

constexpr std::array<std::string_view, 4> kSearchOrder = {
    "",
    "/usr/share/games/murken/",
    "/usr/local/share/games/murken/",
    "/usr/local/share/murken/",
};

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

std::span<const std::string_view> SearchOrder() {
    return kSearchOrder;
}

WholeFile ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return WholeFile::NotOpened;
    }
    struct stat info{};
    if (fstat(file.get(), &info) != 0 || info.st_size < 0 || info.st_size > std::numeric_limits<int32_t>::max()) {
        return WholeFile::Unreadable;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    return ReadFully(file.get(), bytes.data(), bytes.size()) ? WholeFile::Read : WholeFile::Unreadable;
}

}  // namespace common
