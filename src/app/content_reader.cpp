/*
 * Reads a Content file from the disk when one is found there, and otherwise copies its built-in
 * bytes into a new vector.
 */
#include "app/content_reader.h"

#include <optional>
#include <span>

#include "app/built_in_content.h"
#include "common/error.h"
#include "common/input_file.h"

namespace app {

std::vector<uint8_t> ReadContentFile(const std::string& path) {
    if (std::optional<std::vector<uint8_t>> onDisk = common::ReadInputFileIfAny(path)) {
        return std::move(*onDisk);
    }
    return ReadBuiltInContent(path);
}

std::vector<uint8_t> ReadBuiltInContent(const std::string& path) {
    const std::optional<std::span<const uint8_t>> builtIn = BuiltInContent(path);
    if (!builtIn) {
        // A path with no built-in copy fails here, with the path in the message.
        common::Fail("Couldn't read file %s", path.c_str());
    }
    return {builtIn->begin(), builtIn->end()};
}

}  // namespace app
