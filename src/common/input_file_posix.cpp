// Input files on POSIX systems: after the path itself, the folder of the
// executable (an unpacked static build keeps Content/ beside it), then the
// data directories of a Linux installation, under the prefixes /usr and
// /usr/local.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/auxv.h>)
#include <sys/auxv.h>
#endif

#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/input_file.h"
#include "common/system_reason.h"
#include "common/whole_file.h"

namespace common {

namespace {

constexpr std::array<std::string_view, 3> kDataDirectories = {
    "/usr/share/games/murken/",
    "/usr/local/share/games/murken/",
    "/usr/local/share/murken/",
};

// The path of the running executable: as Linux's /proc shows it, with every
// symbolic link resolved; where /proc is missing (a bare root, a container
// without it), the path it was started by, which the kernel hands every
// program (AT_EXECFN). Empty where neither is known.
std::string ExecutablePath() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length > 0 && static_cast<size_t>(length) < path.size()) {
        path.resize(static_cast<size_t>(length));
        return path;
    }
#if defined(AT_EXECFN)
    if (const auto started = reinterpret_cast<const char*>(getauxval(AT_EXECFN)); started != nullptr) {
        return started;
    }
#endif
    return {};
}

// The folder of the running executable with its final slash, or empty.
std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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
        if (n == 0) {
            errno = EIO;  // the file ended before its size: it shrank while it was read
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
    static const std::string folder = ExecutableFolder();
    static const std::vector<std::string_view> order = [] {
        std::vector<std::string_view> directories = {""};
        if (!folder.empty()) {
            directories.push_back(folder);
        }
        directories.insert(directories.end(), kDataDirectories.begin(), kDataDirectories.end());
        return directories;
    }();
    return order;
}

WholeFile ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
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
        errno = S_ISDIR(info.st_mode) ? EISDIR : EFBIG;
        reason = LastSystemReason();
        return WholeFile::Unreadable;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    if (!ReadFully(file.get(), bytes.data(), bytes.size())) {
        reason = LastSystemReason();
        return WholeFile::Unreadable;
    }
    return WholeFile::Read;
}

}  // namespace common
