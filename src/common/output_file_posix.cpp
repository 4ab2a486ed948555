// Output files on POSIX systems. The hidden file is an unnamed file in the
// target's directory (Linux's O_TMPFILE), linked under its name by Commit.
// Where the file system cannot make unnamed files (or the system has no
// O_TMPFILE), it is a temporary file beside the target, named after it with
// six random characters appended, and renamed by Commit.

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <utility>

#include "common/error.h"
#include "common/output_file.h"

namespace common {

namespace {

constexpr size_t kMaxPathLength = 1023;

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside the target that no other file has yet: the target's name
// with six random characters appended.
std::string TemporaryName(const std::string& target) {
    static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::string name = target + '.';
    for (int i = 0; i < 6; ++i) {
        name += kCharacters[entropy() % (sizeof kCharacters - 1)];
    }
    return name;
}

bool UnnamedFilesUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

void SyncDirectory(const std::string& directory) {
    const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

// Writes all of `bytes` at `offset`, or at the file's position when there is
// none; fails as OutputFile::Write does.
void WriteAll(int descriptor, std::span<const uint8_t> bytes, const off_t* offset) {
    const auto length = static_cast<int>(bytes.size());
    int written = 0;
    while (written < length) {
        const auto rest = static_cast<size_t>(length - written);
        const ssize_t n = offset != nullptr ? pwrite(descriptor, bytes.data() + written, rest, *offset + written)
                                            : write(descriptor, bytes.data() + written, rest);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Fail("File_Write: Miscounted %i < %i", n < 0 && written == 0 ? -1 : written, length);
        }
        written += static_cast<int>(n);
    }
}

}  // namespace

struct OutputFile::System {
    std::string directory;
    std::string temporary;  // the temporary name, while one exists
    int descriptor = -1;
    bool unnamed = false;
    sigset_t previousMask{};
    bool signalsHeld = false;

    void OpenUnnamed(const std::string& target);
    void OpenNamedTemporary(const std::string& target);
    bool LinkAs(const std::string& name) const;
    bool LinkAsTemporary(const std::string& target);
    bool LinkUnnamed(const std::string& target);
    void Discard();
};

void OutputFile::System::OpenUnnamed(const std::string& target) {
#ifdef O_TMPFILE
    descriptor = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        unnamed = true;
    } else if (!UnnamedFilesUnsupported(errno)) {
        Fail("File_Open: Couldn't create %s", target.c_str());
    }
#else
    (void)target;
#endif
}

// The termination signals wait while the named temporary file exists: it is
// removed first (by Commit or Discard), then they take effect.
void OutputFile::System::OpenNamedTemporary(const std::string& target) {
    sigset_t heldBack;
    sigemptyset(&heldBack);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&heldBack, signalNumber);
    }
    pthread_sigmask(SIG_BLOCK, &heldBack, &previousMask);
    signalsHeld = true;
    std::string name = target + ".XXXXXX";
    descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) {
        Discard();
        Fail("File_Open: Couldn't create %s", target.c_str());
    }
    temporary = std::move(name);
}

// Links the unnamed file as `name`: through its /proc entry, or where /proc
// is missing by its descriptor (which needs privileges).
bool OutputFile::System::LinkAs(const std::string& name) const {
    const std::string source = "/proc/self/fd/" + std::to_string(descriptor);
    if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
#ifdef AT_EMPTY_PATH
    return errno == ENOENT && linkat(descriptor, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
#else
    return false;
#endif
}

bool OutputFile::System::LinkAsTemporary(const std::string& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName(target);
        if (LinkAs(name)) {
            temporary = std::move(name);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// Gives the unnamed file a name: the target's itself when there is no file
// of that name yet; otherwise a temporary name first (linkat cannot replace
// a file), renamed over the target at once. The termination signals wait
// meanwhile; only SIGKILL, which nothing can hold back, could leave the
// complete file under its temporary name in that moment.
bool OutputFile::System::LinkUnnamed(const std::string& target) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    const bool named = LinkAs(target) || (errno == EEXIST && LinkAsTemporary(target) &&
                                           rename(temporary.c_str(), target.c_str()) == 0);
    if (named) {
        temporary.clear();
    } else {
        Discard();
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return named;
}

// Closes the file and removes the temporary name, if either is still there,
// then lets any held-back signal take effect.
void OutputFile::System::Discard() {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
    if (!temporary.empty()) {
        unlink(temporary.c_str());
        temporary.clear();
    }
    if (signalsHeld) {
        signalsHeld = false;
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    }
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)), system_(std::make_unique<System>()) {
    if (target_.size() > kMaxPathLength) {
        Fail("File_Open: Couldn't create %s", target_.c_str());
    }
    system_->directory = DirectoryOf(target_);
    system_->OpenUnnamed(target_);
    if (system_->descriptor < 0) {
        system_->OpenNamedTemporary(target_);
    }
}

OutputFile::~OutputFile() {
    if (!committed_) {
        Discard();
    }
}

bool OutputFile::VanishesIfKilled() const {
    return system_->unnamed;
}

void OutputFile::Write(std::span<const uint8_t> bytes) {
    WriteAll(system_->descriptor, bytes, nullptr);
}

void OutputFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
    const auto position = static_cast<off_t>(offset);
    WriteAll(system_->descriptor, bytes, &position);
}

// Linux starts the writeback of a file's range on request; other systems
// write back in their own time.
void OutputFile::StartWriteback() {
#ifdef SYNC_FILE_RANGE_WRITE
    sync_file_range(system_->descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void OutputFile::Finish() {
    if (fchmod(system_->descriptor, S_IRUSR) != 0 || fsync(system_->descriptor) != 0) {
        Discard();
        Fail("File_Close: Couldn't finish %s", target_.c_str());
    }
    finished_ = true;
}

void OutputFile::Commit() {
    if (!finished_) {
        Finish();
    }
    const bool named = system_->unnamed ? system_->LinkUnnamed(target_)
                                        : rename(system_->temporary.c_str(), target_.c_str()) == 0;
    if (!named) {
        Discard();
        Fail("File_Open: Unable to overwrite %s", target_.c_str());
    }
    system_->temporary.clear();
    committed_ = true;
    Discard();
    SyncDirectory(system_->directory);
}

void OutputFile::Discard() {
    system_->Discard();
}

}  // namespace common
