#pragma once

// Runs the converter executables as child processes in a scratch directory.

#include <filesystem>
#include <string>
#include <vector>

#include "support/bytes.h"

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
    std::string output;  // everything written to standard output
    std::string errors;  // everything written to standard error

    std::vector<std::string> Lines() const;
};

// Runs `executable` with `arguments` in `directory`; the output is captured.
RunResult RunProgram(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::filesystem::path& directory);

// The MD5 of `file` in `dir` as md5sum, a reader of our own, gives it.
std::string Md5sumOf(const ScratchDir& dir, const std::string& file);

inline const std::string kFixtureExe = MURKEN_FIXTURE_EXE;
inline const std::string kProductExe = MURKEN_PRODUCT_EXE;
