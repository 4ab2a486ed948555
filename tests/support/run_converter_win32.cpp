// The converter started through Windows' process API, as a Windows program
// starts another: one command line, quoted so that the C runtime of the
// child splits it back into the same arguments.

#include <windows.h>
#include <bcrypt.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/system_reason.h"
#include "common/utf16.h"
#include "support/run_converter.h"

namespace fs = std::filesystem;

namespace {

// An argument as the C runtime's parser reads it back: quoted when it holds
// a space, a tab or a quote (or is empty); inside quotes, backslashes double
// before a quote and at the end.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted.push_back(c);
        backslashes = 0;
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// A file the child inherits as one of its standard streams.
HANDLE Inheritable(const fs::path& file, DWORD access, DWORD creation) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE handle = CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, creation,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + file.string());
    }
    return handle;
}

// The text as the Linux build writes it: Windows' C runtime writes each
// "\n" to a text stream as CR LF.
std::string WithLinuxLineEnds(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lines.push_back(text[i]);
        }
    }
    return lines;
}

// Starts the process with fresh standard streams. Under Wine a new process
// at times dies while Wine sets it up, before any of its own code runs:
// CreateProcessW then fails with ERROR_INTERNAL_ERROR. Nothing of the
// program has run, so it is started again (three starts at most).
PROCESS_INFORMATION Start(const std::string& executable, std::wstring commandLine, const fs::path& directory,
                          const ScratchDir& streams) {
    constexpr int kStarts = 3;
    const std::wstring program = common::WideFromUtf8(executable);
    for (int start = 1;; ++start) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = Inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
        startup.hStdOutput = Inheritable(streams / "out", GENERIC_WRITE, CREATE_ALWAYS);
        startup.hStdError = Inheritable(streams / "err", GENERIC_WRITE, CREATE_ALWAYS);
        PROCESS_INFORMATION process{};
        const bool started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                            directory.c_str(), &startup, &process);
        const DWORD startError = GetLastError();
        for (const HANDLE stream : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
            CloseHandle(stream);
        }
        if (started) {
            return process;
        }
        if (startError != ERROR_INTERNAL_ERROR || start == kStarts) {
            SetLastError(startError);
            throw std::runtime_error("cannot start " + executable + ": " + common::LastSystemReason() + " (error " +
                                     std::to_string(startError) + ")");
        }
    }
}

}  // namespace

RunResult RunProgram(const std::string& executable, const std::vector<std::string>& arguments,
                     const fs::path& directory) {
    const ScratchDir streams;
    std::wstring commandLine = Quoted(common::WideFromUtf8(executable));
    for (const std::string& argument : arguments) {
        commandLine += L" " + Quoted(common::WideFromUtf8(argument));
    }
    const PROCESS_INFORMATION process = Start(executable, commandLine, directory, streams);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    RunResult result;
    result.exitStatus = static_cast<int>(status);
    result.output = WithLinuxLineEnds(streams / "out");
    result.errors = WithLinuxLineEnds(streams / "err");
    return result;
}

// Windows has no user to drop to that the tests could name.
RunResult RunProgramUnprivileged(const std::string&, const std::vector<std::string>&, const fs::path&) {
    throw std::logic_error("no unprivileged user to run as on Windows");
}

std::string Md5sumOf(const ScratchDir& dir, const std::string& file) {
    const Bytes bytes = dir.ReadFile(file);
    BCRYPT_ALG_HANDLE md5 = nullptr;
    Bytes digest(16);
    if (BCryptOpenAlgorithmProvider(&md5, BCRYPT_MD5_ALGORITHM, nullptr, 0) != 0 ||
        BCryptHash(md5, nullptr, 0, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(bytes.size()),
                   digest.data(), static_cast<ULONG>(digest.size())) != 0) {
        throw std::runtime_error("no MD5 from the cryptography API");
    }
    BCryptCloseAlgorithmProvider(md5, 0);
    return ToHex(digest);
}

bool IsLeftReadOnly(const fs::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}
