// Where input files are looked for on Windows, where a program and its data
// live in one folder: after the path itself, the folder of the executable,
// where a folder Content beside murken-convert.exe may replace built-in files.

#include <windows.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "common/input_file.h"
#include "common/utf16.h"

namespace common {

namespace {

// The folder of the running executable with its final backslash.
std::string ExecutableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return Utf8FromWide(path.substr(0, path.find_last_of(L"\\/") + 1));
}

}  // namespace

std::span<const std::string_view> DataDirectories() {
    return {};
}

std::span<const std::string_view> SearchOrder() {
    static const std::string folder = ExecutableFolder();
    static const std::array<std::string_view, 2> order = {"", folder};
    return order;
}

}  // namespace common
