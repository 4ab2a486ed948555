#include <windows.h>

#include <string>

#include "common/path.h"
#include "common/utf16.h"

namespace common {

// A file named as a folder on the way ("game.z64\deeper") is a path that is
// not found, as POSIX's ENOTDIR.
PathKind KindOfPath(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ||
                       error == ERROR_INVALID_NAME
                   ? PathKind::Missing
                   : PathKind::Unknown;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Directory : PathKind::NotDirectory;
}

}  // namespace common
