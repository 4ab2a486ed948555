#pragma once

// The nine Content files as this build carries them, made from the Content
// folder of the sources when it is built (cmake/embed-content.cmake), so that
// a converter needs nothing beside itself. A Content file found on the disk
// takes precedence over its built-in copy (app/content_reader.h).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace app {

struct BuiltInFile {
    std::string_view path;  // as the converter asks for it: "Content/PALPLAY3.ACT"
    std::span<const uint8_t> bytes;
};

std::span<const BuiltInFile> BuiltInContentFiles();

// The built-in copy of the file at `path`, if there is one.
std::optional<std::span<const uint8_t>> BuiltInContent(std::string_view path);

}  // namespace app
