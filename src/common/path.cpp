/*
 * Trims a name's extension and joins a folder to a name, as string work only, touching no file.
 */
#include "common/path.h"

namespace common {

void StripExtension(std::string& text) {
    // i runs from the last index down to 1: "game.z64" becomes "game", and "a.b/c" stops at the
    // '/' unchanged.
    for (size_t i = text.size(); i-- > 1;) {
        const char c = text[i];
        if (c == '/' || c == '\\') {
            return;
        }
        if (c == '.') {
            text.resize(i);
            return;
        }
    }
}

std::string JoinPath(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (!path.empty() && path.back() != '/' && path.back() != PathSeparator()) {
        path += PathSeparator();
    }
    path += name;
    return path;
}

}  // namespace common
