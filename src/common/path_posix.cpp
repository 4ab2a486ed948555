/*
 * Classes a path by stat: ENOENT or ENOTDIR give Missing, other failures give Unknown, and a
 * success gives a directory or not.
 */
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "common/path.h"

namespace common {

PathKind KindOfPath(const std::string& path) {
    struct stat status{};
    if (stat(path.c_str(), &status) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unknown;
    }
    return S_ISDIR(status.st_mode) ? PathKind::Directory : PathKind::NotDirectory;
}

}  // namespace common
