#include "common/path.h"

RomPaths romPaths;

void Path_Init(RomPaths& paths, const std::string& romPath) {
    paths = RomPaths{romPath, std::string(1, '.')};
}

void Path_StripExtension(std::string& text) {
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
