#pragma once

// Runs the converter executables as child processes in a scratch directory,
// with what differs between the systems the tests are built for: how a
// process is started, how an independent reader digests a file, how a file
// is read-only (run_converter_posix.cpp, run_converter_win32.cpp).

#include <filesystem>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/system.h"

// A fresh directory under the system's temporary directory, removed (with
// read-only files inside) when the object goes away.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void WriteFile(const std::string& name, const Bytes& bytes) const;
    Bytes ReadFile(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Copies the project's Content files into <dir>/Content.
    void InstallContent() const;

private:
    std::filesystem::path path_;
};

struct RunResult {
    int exitStatus = -1;
    std::string output;  // everything written to standard output, lines ended by "\n"
    std::string errors;  // everything written to standard error, likewise

    std::vector<std::string> Lines() const;
};

// Runs `executable` with `arguments` in `directory`; the output is captured,
// with Windows' CR LF line ends turned into "\n" so that it reads as the
// Linux build's does. Standard input is empty.
RunResult RunProgram(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::filesystem::path& directory);

// Runs as RunProgram does, as an ordinary user with no rights of its own on
// the scratch directories: where the tests run as root, as CI runs them, as
// the user nobody; otherwise as the user running them. POSIX systems only
// (a test skips under Windows first).
RunResult RunProgramUnprivileged(const std::string& executable, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& directory);

// The MD5 of `file` in `dir` as a reader of the system's own gives it:
// md5sum on Linux, Windows' cryptography API on Windows.
std::string Md5sumOf(const ScratchDir& dir, const std::string& file);

// Makes `file` read-only, as the converter leaves its outputs.
void MakeReadOnly(const std::filesystem::path& file);

// Whether `file` is read-only as the converter leaves its outputs: mode 0400
// (read by its owner alone) on POSIX systems, the read-only attribute on
// Windows.
bool IsLeftReadOnly(const std::filesystem::path& file);

inline const std::string kFixtureExe = MURKEN_FIXTURE_EXE;
inline const std::string kProductExe = MURKEN_PRODUCT_EXE;
