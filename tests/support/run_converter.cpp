/*
 * Manages the scratch directory in which each test's inputs and the converter's outputs live,
 * splits captured output into lines and makes a file read-only.
 */
#include "support/run_converter.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::random_device entropy;
    // create_directory returns false when the name already exists, so a clash draws another random
    // name instead of sharing a directory.
    do {
        path_ = fs::temp_directory_path() / ("murken-test-" + std::to_string(entropy()));
    } while (!fs::create_directory(path_));
}

ScratchDir::~ScratchDir() {
    std::error_code error;
    // Owner rights are added back first so that read-only files and directories can be removed.
    // The error_code overloads keep the destructor from throwing.
    for (const auto& entry : fs::recursive_directory_iterator(path_, error)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path_, error);
}

void ScratchDir::WriteFile(const std::string& name, const Bytes& bytes) const {
    const fs::path file = path_ / name;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

Bytes ScratchDir::ReadFile(const std::string& name) const {
    const fs::path file = path_ / name;
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gets size 0, and the failed stream then throws below.
    Bytes bytes(in ? fs::file_size(file) : 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return bytes;
}

bool ScratchDir::Exists(const std::string& name) const {
    return fs::exists(path_ / name);
}

void ScratchDir::InstallContent() const {
    fs::copy(MURKEN_CONTENT_DIR, path_ / "Content", fs::copy_options::recursive);
}

std::vector<std::string> RunResult::Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(output);
    // getline drops each "\n". A final "\n" adds no empty last line, and a last line without one
    // is still kept.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void MakeReadOnly(const fs::path& file) {
    // Replaces all permissions with owner read alone, which is mode 0400, the mode IsLeftReadOnly
    // checks for on POSIX systems.
    fs::permissions(file, fs::perms::owner_read);
}
