// Output files on POSIX systems. The hidden file is an unnamed file in the
// target's directory (Linux's O_TMPFILE), linked under its name by Commit.
// Where the file system cannot make unnamed files (or the system has no
// O_TMPFILE), it is a temporary file beside the target, renamed by Commit.
//
// Replacing an earlier file frees its blocks and its cached pages, which the
// file system does when the last reference to it goes: in the rename itself,
// a few milliseconds for an earlier IWAD, at the very end of a conversion.
// So the earlier file is held open across the rename and the directory's
// flush (which then need not wait for the freeing), and let go on a thread
// of its own while the conversion goes on to its next file.

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/hidden_file.h"
#include "common/signals.h"

namespace common {

namespace {

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool UnnamedFilesUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

class PosixHiddenFile final : public HiddenFile {
public:
    // An unnamed file, or one under the temporary name given, made while
    // the termination signals are held back from `previousMask` on.
    PosixHiddenFile(const std::string& target, std::string directory, int descriptor, std::string temporary,
                    std::optional<sigset_t> previousMask)
        : target_(target),
          directory_(std::move(directory)),
          temporary_(std::move(temporary)),
          descriptor_(descriptor),
          unnamed_(temporary_.empty()),
          previousMask_(previousMask) {}
    ~PosixHiddenFile() override {
        Discard();
        if (earlier_ >= 0) {
            close(earlier_);
        }
        if (lettingGo_.joinable()) {
            lettingGo_.join();
        }
    }
    PosixHiddenFile(const PosixHiddenFile&) = delete;
    PosixHiddenFile& operator=(const PosixHiddenFile&) = delete;

    bool VanishesIfKilled() const override { return unnamed_; }

    int64_t WriteSome(std::span<const uint8_t> bytes, std::optional<uint64_t> offset) override {
        for (;;) {
            const ssize_t n = offset ? pwrite(descriptor_, bytes.data(), bytes.size(), static_cast<off_t>(*offset))
                                     : write(descriptor_, bytes.data(), bytes.size());
            if (n >= 0 || errno != EINTR) {
                return n;
            }
        }
    }

    // Linux starts the writeback of a file's range on request; other systems
    // write back in their own time.
    void StartWriteback() override {
#ifdef SYNC_FILE_RANGE_WRITE
        sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }

    // The read-only mode goes to the disk with the data.
    bool Flush() override { return fchmod(descriptor_, S_IRUSR) == 0 && fsync(descriptor_) == 0; }

    // Flush made the file read-only already.
    bool Seal() override { return true; }

    bool TakeTargetName() override {
        earlier_ = HoldEarlier();
        const bool named = unnamed_ ? LinkUnnamed() : rename(temporary_.c_str(), target_.c_str()) == 0;
        if (named) {
            temporary_.clear();
            Discard();
        }
        return named;
    }

    void FlushDirectory() override {
        const int descriptor = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor >= 0) {
            fsync(descriptor);
            close(descriptor);
        }
        LetGoOfEarlier();
    }

    // Closes the file and removes its temporary name, if either is still
    // there, then lets any held-back signal take effect.
    void Discard() override {
        if (descriptor_ >= 0) {
            close(descriptor_);
            descriptor_ = -1;
        }
        if (!temporary_.empty()) {
            unlink(temporary_.c_str());
            temporary_.clear();
        }
        if (previousMask_) {
            pthread_sigmask(SIG_SETMASK, &*previousMask_, nullptr);
            previousMask_.reset();
        }
    }

private:
    // A reference to the file at the target's name, if there is one, that
    // keeps it from being freed when the name goes over to the new file; -1
    // for none. O_PATH asks for no permission to read it.
    int HoldEarlier() const {
#ifdef O_PATH
        return open(target_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
        return -1;
#endif
    }

    // Lets the earlier file go, on a thread of its own where one can be had
    // (it takes no signal, as the conversion's threads take none).
    void LetGoOfEarlier() {
        const int earlier = earlier_;
        if (earlier < 0) {
            return;
        }
        earlier_ = -1;
        try {
            StartThreadsWithoutSignals([&] { lettingGo_ = std::thread([earlier] { close(earlier); }); });
        } catch (const std::system_error&) {
            close(earlier);
        }
    }

    // Links the unnamed file as `name`: through its /proc entry, or where
    // /proc is missing by its descriptor (which needs privileges).
    bool LinkAs(const std::string& name) const {
        const std::string source = "/proc/self/fd/" + std::to_string(descriptor_);
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
#ifdef AT_EMPTY_PATH
        return errno == ENOENT && linkat(descriptor_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
#else
        return false;
#endif
    }

    bool LinkAsTemporary() {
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

    // Gives the unnamed file a name: the target's itself when there is no
    // file of that name yet; otherwise a temporary name first (linkat cannot
    // replace a file), renamed over the target at once. Every signal waits
    // meanwhile; only SIGKILL, which nothing can hold back, could leave the
    // complete file under its temporary name in that instant, for the next
    // output file to remove.
    bool LinkUnnamed() {
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        const bool named = LinkAs(target_) || (errno == EEXIST && LinkAsTemporary() &&
                                               rename(temporary_.c_str(), target_.c_str()) == 0);
        if (!named && !temporary_.empty()) {
            unlink(temporary_.c_str());
            temporary_.clear();
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return named;
    }

    std::string target_;
    std::string directory_;
    std::string temporary_;  // the temporary name, while one exists
    int descriptor_;
    bool unnamed_;
    std::optional<sigset_t> previousMask_;  // while termination signals are held back
    int earlier_ = -1;                        // the file the target replaced, until it is let go
    std::thread lettingGo_;                   // lets it go
};

std::unique_ptr<HiddenFile> OpenUnnamed(const std::string& target, const std::string& directory, bool& unsupported) {
#ifdef O_TMPFILE
    const int descriptor = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        return std::make_unique<PosixHiddenFile>(target, directory, descriptor, "", std::nullopt);
    }
    unsupported = UnnamedFilesUnsupported(errno);
#else
    unsupported = true;
#endif
    return nullptr;
}

// The termination signals wait while the named temporary file exists: it is
// removed first (by Commit or Discard), then they take effect.
std::unique_ptr<HiddenFile> OpenNamedTemporary(const std::string& target, const std::string& directory) {
    sigset_t heldBack;
    sigemptyset(&heldBack);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&heldBack, signalNumber);
    }
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &heldBack, &previous);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName(target);
        const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            return std::make_unique<PosixHiddenFile>(target, directory, descriptor, std::move(name), previous);
        }
        if (errno != EEXIST) {
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return nullptr;
}

}  // namespace

std::unique_ptr<HiddenFile> CreateHiddenFile(const std::string& target) {
    const std::string directory = DirectoryOf(target);
    bool unsupported = false;
    std::unique_ptr<HiddenFile> file = OpenUnnamed(target, directory, unsupported);
    if (!file && unsupported) {
        file = OpenNamedTemporary(target, directory);
    }
    return file;
}

uint32_t ThisProcess() {
    return static_cast<uint32_t>(getpid());
}

bool ProcessHasEnded(uint32_t process) {
    return kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

std::vector<std::string> FilesBeginningWith(const std::string& prefix) {
    const size_t slash = prefix.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
    const std::string spelt = slash == std::string::npos ? "" : directory;
    const std::string namePrefix = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    std::vector<std::string> paths;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return paths;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.starts_with(namePrefix)) {
            paths.push_back(spelt + std::string(name));
        }
    }
    closedir(listing);
    return paths;
}

void RemoveFile(const std::string& path) {
    unlink(path.c_str());
}

}  // namespace common
