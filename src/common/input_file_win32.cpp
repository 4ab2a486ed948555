// Input files on Windows, where a program and its data live in one folder:
// after the path itself, the folder of the executable, where a folder
// Content beside murken-convert.exe may replace built-in files. Files are
// named through the wide API and read in binary.

#include <windows.h>

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/input_file.h"
#include "common/system_reason.h"
#include "common/utf16.h"
#include "common/whole_file.h"

// Windows 10's code for "An operation is not supported on a directory.",
// which older headers lack.
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif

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

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

bool ReadFully(HANDLE file, uint8_t* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        DWORD n = 0;
        if (!ReadFile(file, data + done, static_cast<DWORD>(length - done), &n, nullptr)) {
            return false;
        }
        if (n == 0) {
            SetLastError(ERROR_HANDLE_EOF);  // the file ended before its size: it shrank while it was read
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

std::span<const std::string_view> SearchOrder() {
    static const std::string folder = ExecutableFolder();
    static const std::array<std::string_view, 2> order = {"", folder};
    return order;
}

// A directory opens too (as it does on POSIX systems), so that it stops the
// search as unreadable rather than letting a file further on stand in.
WholeFile ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
    const Handle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        reason = LastSystemReason();
        // A file named as a folder on the way ("game.z64\deeper") is a path
        // that is not there, as POSIX's ENOTDIR.
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                             error == ERROR_DIRECTORY || error == ERROR_INVALID_NAME;
        return missing ? WholeFile::Missing : WholeFile::Unreadable;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) {
        reason = LastSystemReason();
        return WholeFile::Unreadable;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || info.nFileSizeHigh != 0 ||
        info.nFileSizeLow > static_cast<DWORD>(std::numeric_limits<int32_t>::max())) {
        SetLastError((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ERROR_DIRECTORY_NOT_SUPPORTED
                                                                             : ERROR_FILE_TOO_LARGE);
        reason = LastSystemReason();
        return WholeFile::Unreadable;
    }
    bytes.resize(info.nFileSizeLow);
    if (!ReadFully(file.get(), bytes.data(), bytes.size())) {
        reason = LastSystemReason();
        return WholeFile::Unreadable;
    }
    return WholeFile::Read;
}

}  // namespace common
