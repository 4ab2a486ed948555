// Where input files are looked for on POSIX systems: after the path itself,
// the folder of the executable (where an unpacked static build may keep a
// Content folder), then the data directories of a Linux installation, under
// the prefixes /usr and /usr/local.

#include <unistd.h>
#if __has_include(<sys/auxv.h>)
#include <sys/auxv.h>
#endif

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/input_file.h"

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

}  // namespace

std::span<const std::string_view> DataDirectories() {
    return kDataDirectories;
}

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

}  // namespace common
