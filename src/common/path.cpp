#include "common/path.h"

namespace common {

void StripExtension(std::string& text) {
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

}  // namespace common
