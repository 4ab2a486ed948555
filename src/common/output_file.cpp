#include "common/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "common/error.h"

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

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)), directory_(DirectoryOf(target_)) {
    if (target_.size() > kMaxPathLength) {
        Fail("File_Open: Couldn't create %s", target_.c_str());
    }
    OpenUnnamed();
    if (descriptor_ < 0) {
        OpenNamedTemporary();
    }
}

OutputFile::~OutputFile() {
    if (!committed_) {
        Discard();
    }
}

void OutputFile::OpenUnnamed() {
    descriptor_ = open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor_ >= 0) {
        unnamed_ = true;
    } else if (!UnnamedFilesUnsupported(errno)) {
        Fail("File_Open: Couldn't create %s", target_.c_str());
    }
}

// The termination signals wait while the named temporary file exists: it is
// removed first (by Commit or Discard), then they take effect.
void OutputFile::OpenNamedTemporary() {
    sigset_t heldBack;
    sigemptyset(&heldBack);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&heldBack, signalNumber);
    }
    pthread_sigmask(SIG_BLOCK, &heldBack, &previousMask_);
    signalsHeld_ = true;
    std::string name = target_ + ".XXXXXX";
    descriptor_ = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor_ < 0) {
        Discard();
        Fail("File_Open: Couldn't create %s", target_.c_str());
    }
    temporary_ = std::move(name);
}

void OutputFile::Write(std::span<const uint8_t> bytes) {
    const auto length = static_cast<int>(bytes.size());
    int written = 0;
    while (written < length) {
        const ssize_t n = write(descriptor_, bytes.data() + written, static_cast<size_t>(length - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Fail("File_Write: Miscounted %i < %i", n < 0 && written == 0 ? -1 : written, length);
        }
        written += static_cast<int>(n);
    }
}

// Gives the unnamed file a name: the target's itself when there is no file
// of that name yet; otherwise a temporary name first (linkat cannot replace
// a file), renamed over the target at once. The termination signals wait
// meanwhile; only SIGKILL, which nothing can hold back, could leave the
// complete file under its temporary name in that moment.
void OutputFile::LinkUnnamed() {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    const bool named = LinkAs(target_) || (errno == EEXIST && LinkAsTemporary() &&
                                            rename(temporary_.c_str(), target_.c_str()) == 0);
    if (!named) {
        Discard();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        Fail("File_Open: Unable to overwrite %s", target_.c_str());
    }
    temporary_.clear();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Links the unnamed file as `name`: through its /proc entry, or where /proc
// is missing by its descriptor (which needs privileges).
bool OutputFile::LinkAs(const std::string& name) const {
    const std::string source = "/proc/self/fd/" + std::to_string(descriptor_);
    return linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
           (errno == ENOENT && linkat(descriptor_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0);
}

bool OutputFile::LinkAsTemporary() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName(target_);
        if (LinkAs(name)) {
            temporary_ = std::move(name);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

void OutputFile::Commit() {
    if (fchmod(descriptor_, S_IRUSR) != 0 || fsync(descriptor_) != 0) {
        Discard();
        Fail("File_Close: Couldn't finish %s", target_.c_str());
    }
    if (unnamed_) {
        LinkUnnamed();
    } else if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        Discard();
        Fail("File_Open: Unable to overwrite %s", target_.c_str());
    }
    temporary_.clear();
    committed_ = true;
    Discard();
    SyncDirectory(directory_);
}

// Closes the file and removes the temporary name, if either is still there,
// then lets any held-back signal take effect.
void OutputFile::Discard() {
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
    if (signalsHeld_) {
        signalsHeld_ = false;
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
}

}  // namespace common
