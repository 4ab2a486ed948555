// Reading an input file whole on Windows: named through the wide API, read
// in binary.

#include <windows.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/large_buffer.h"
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
    bytes = LargeBuffer(info.nFileSizeLow);
    bytes.resize(info.nFileSizeLow);
    if (!ReadFully(file.get(), bytes.data(), bytes.size())) {
        reason = LastSystemReason();
        return WholeFile::Unreadable;
    }
    return WholeFile::Read;
}

}  // namespace common
