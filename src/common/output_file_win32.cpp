// Output files on Windows. The hidden file is a temporary file beside the
// target, marked delete-on-close (FileDispositionInfo) while it is written:
// if the process ends in any way before Commit, killed from the Task
// Manager too, Windows removes the file as it closes the process's handles.
// Finish flushes the data to the disk; Commit clears the mark, makes the
// file read-only and closes it, then moves it over the target in one step,
// written through to the disk.
//
// Twice a temporary file stands without its mark: for a moment between its
// creation and its marking, and from the clearing of the mark to the move.
// Ctrl-C, Ctrl-Break and closing the console window end the process from a
// thread of the system's, through the console's handlers: the handler
// installed here waits until no file is being created, marked or moved, and
// removes the files without their mark before the process ends. Only a
// kill, which nothing holds back, could leave a temporary file in such a
// moment, for the next output file to remove.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/hidden_file.h"
#include "common/utf16.h"

namespace common {

namespace {

// The temporary files that would outlive the process, guarded together with
// the moments in which a file loses or gets its mark, or moves.
struct UnmarkedFiles {
    std::mutex mutex;
    std::vector<std::wstring> names;

    static UnmarkedFiles& Get() {
        static UnmarkedFiles files;
        return files;
    }

    void Forget(const std::wstring& name) { std::erase(names, name); }
};

// Read-only files cannot be deleted: the attribute goes first.
void RemoveWideFile(const std::wstring& name) {
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(name.c_str());
}

// Runs for Ctrl-C, Ctrl-Break and the closing of the console window, before
// the handler that ends the process. The lock is never released: no file
// loses its mark after this, until the process is gone.
BOOL WINAPI RemoveUnmarkedFilesBeforeTheEnd(DWORD) {
    UnmarkedFiles& unmarked = UnmarkedFiles::Get();
    unmarked.mutex.lock();
    for (const std::wstring& name : unmarked.names) {
        RemoveWideFile(name);
    }
    return FALSE;
}

void InstallConsoleHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] { SetConsoleCtrlHandler(RemoveUnmarkedFilesBeforeTheEnd, TRUE); });
}

bool SetDeleteOnClose(HANDLE file, bool deleteOnClose) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(deleteOnClose)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

class WindowsHiddenFile final : public HiddenFile {
public:
    WindowsHiddenFile(std::wstring target, std::wstring temporary, HANDLE file, bool marked)
        : target_(std::move(target)), temporary_(std::move(temporary)), file_(file), marked_(marked) {}
    ~WindowsHiddenFile() override { Discard(); }
    WindowsHiddenFile(const WindowsHiddenFile&) = delete;
    WindowsHiddenFile& operator=(const WindowsHiddenFile&) = delete;

    bool VanishesIfKilled() const override { return marked_; }

    int64_t WriteSome(std::span<const uint8_t> bytes, std::optional<uint64_t> offset) override {
        const uint64_t position = offset.value_or(appended_);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD n = 0;
        if (!WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, &at)) {
            return -1;
        }
        if (!offset) {
            appended_ += n;
        }
        return n;
    }

    // Windows takes no request to start a file's writeback without waiting
    // for it: its cache writes back in its own time, and Flush waits for the
    // rest.
    void StartWriteback() override {}

    // The data goes to the disk here; the read-only attribute, which must
    // wait for the mark to go, follows in Seal.
    bool Flush() override { return FlushFileBuffers(file_) != 0; }

    // The file becomes read-only only once it has lost its mark: Windows
    // refuses to mark a read-only file for deletion, and whether it still
    // removes a marked file made read-only is nothing to build on. From
    // here on, until it is moved, the console's handler removes it. The
    // attribute is flushed like the data before it, and the file closed.
    bool Seal() override {
        UnmarkedFiles& unmarked = UnmarkedFiles::Get();
        const std::lock_guard notInTheMiddle(unmarked.mutex);
        if (marked_) {
            if (!SetDeleteOnClose(file_, false)) {
                return false;
            }
            marked_ = false;
            unmarked.names.push_back(temporary_);
        }
        FILE_BASIC_INFO readOnly{};  // times of zero stay as they are
        readOnly.FileAttributes = FILE_ATTRIBUTE_READONLY;
        const bool sealed = SetFileInformationByHandle(file_, FileBasicInfo, &readOnly, sizeof readOnly) &&
                            FlushFileBuffers(file_);
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        return sealed;
    }

    // Real Windows refuses to replace a read-only file, as the outputs of an
    // earlier run are: the earlier target loses that attribute first, and
    // gets it back should the move fail.
    bool TakeTargetName() override {
        UnmarkedFiles& unmarked = UnmarkedFiles::Get();
        const std::lock_guard notInTheMiddle(unmarked.mutex);
        const DWORD earlier = GetFileAttributesW(target_.c_str());
        const bool earlierReadOnly = earlier != INVALID_FILE_ATTRIBUTES &&
                                     (earlier & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                                     (earlier & FILE_ATTRIBUTE_READONLY) != 0;
        if (earlierReadOnly) {
            SetFileAttributesW(target_.c_str(), earlier & ~FILE_ATTRIBUTE_READONLY);
        }
        if (MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            unmarked.Forget(temporary_);
            temporary_.clear();
            return true;
        }
        if (earlierReadOnly) {
            SetFileAttributesW(target_.c_str(), earlier);
        }
        return false;
    }

    // The move was written through, the directory's entry with it.
    void FlushDirectory() override {}

    // A marked file goes with its handle; one without its mark is removed by
    // its name.
    void Discard() override {
        UnmarkedFiles& unmarked = UnmarkedFiles::Get();
        const std::lock_guard notInTheMiddle(unmarked.mutex);
        if (file_ != INVALID_HANDLE_VALUE) {
            CloseHandle(file_);
            file_ = INVALID_HANDLE_VALUE;
        }
        if (!temporary_.empty()) {
            RemoveWideFile(temporary_);
            unmarked.Forget(temporary_);
            temporary_.clear();
        }
    }

private:
    std::wstring target_;
    std::wstring temporary_;  // its name, while it exists
    HANDLE file_;
    bool marked_;                // delete-on-close
    uint64_t appended_ = 0;      // where appending goes on: writing at an offset leaves it, as POSIX's pwrite does
};

}  // namespace

// Where the file system refuses the mark (VanishesIfKilled() is false), the
// console's handler removes the file itself from its creation on.
std::unique_ptr<HiddenFile> CreateHiddenFile(const std::string& target) {
    InstallConsoleHandler();
    UnmarkedFiles& unmarked = UnmarkedFiles::Get();
    const std::lock_guard notInTheMiddle(unmarked.mutex);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = WideFromUtf8(TemporaryName(target));
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            const bool marked = SetDeleteOnClose(file, true);
            if (!marked) {
                unmarked.names.push_back(name);
            }
            return std::make_unique<WindowsHiddenFile>(WideFromUtf8(target), std::move(name), file, marked);
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return nullptr;
        }
    }
    return nullptr;
}

uint32_t ThisProcess() {
    return GetCurrentProcessId();
}

// A process that is running, or whose end someone still holds a handle to,
// opens; a number no process has is an invalid parameter. Any other refusal
// (another user's process) counts as running.
bool ProcessHasEnded(uint32_t process) {
    const HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (handle != nullptr) {
        CloseHandle(handle);
        return false;
    }
    return GetLastError() == ERROR_INVALID_PARAMETER;
}

// FindFirstFileW matches without regard to case; the caller compares the
// names spelt as they are.
std::vector<std::string> FilesBeginningWith(const std::string& prefix) {
    const size_t separator = prefix.find_last_of("/\\");
    const std::string directory = separator == std::string::npos ? "" : prefix.substr(0, separator + 1);
    std::vector<std::string> paths;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((WideFromUtf8(prefix) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return paths;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            paths.push_back(directory + Utf8FromWide(found.cFileName));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return paths;
}

void RemoveFile(const std::string& path) {
    RemoveWideFile(WideFromUtf8(path));
}

}  // namespace common
