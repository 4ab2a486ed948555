/*
 * Looks a path up among the built-in Content files by exact comparison, returning the first
 * match's bytes or nothing.
 */
#include "app/built_in_content.h"

namespace app {

std::optional<std::span<const uint8_t>> BuiltInContent(std::string_view path) {
    for (const BuiltInFile& file : BuiltInContentFiles()) {
        if (file.path == path) {
            return file.bytes;
        }
    }
    return std::nullopt;
}

}  // namespace app
