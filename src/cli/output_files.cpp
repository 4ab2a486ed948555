#include "cli/output_files.h"

#include <system_error>
#include <utility>

#include "common/error.h"
#include "common/file_contents.h"
#include "common/path.h"
#include "common/signals.h"

namespace cli {

namespace {

// Small pieces (the IWAD's lumps are mostly images of a few kilobytes) are
// gathered into writes of this size, so that the file costs a few system
// calls rather than thousands; larger pieces are written as they are.
constexpr size_t kGatheredWrite = size_t{256} << 10;

// Writes the file in its turn, one write a piece.
void WriteInTurn(const common::FileContents& contents, const std::string& path) {
    common::OutputFile file(path);
    for (const std::vector<uint8_t>& piece : contents.pieces) {
        file.Write(piece);
    }
    file.Commit();
}

}  // namespace

OutputDirectory OutputDirectory::Named(std::string directory) {
    std::string prefix = common::JoinPath(directory, "");
    return OutputDirectory(std::move(directory), std::move(prefix));
}

std::string OutputDirectory::PathOf(std::string_view name) const {
    return prefix_ + std::string(name);
}

// An output file is begun in the directory and dropped, which leaves nothing
// behind.
void OutputDirectory::CheckTakesNewFiles() const {
    try {
        const common::OutputFile dropped(PathOf(app::kIwadName));
    } catch (const common::FileError& refusal) {
        throw common::FileError(refusal.what(), path_, refusal.reason());
    }
}

FileWrittenAhead::FileWrittenAhead(std::string target, bool flushAside) : flushAside_(flushAside) {
    try {
        file_.emplace(std::move(target));
        failed_ = !file_->VanishesIfKilled();
    } catch (const common::Error&) {
        failed_ = true;
    }
    if (failed_) {
        file_.reset();
    }
}

FileWrittenAhead::~FileWrittenAhead() {
    WaitForTheFlush();
}

template <typename Action>
void FileWrittenAhead::Attempt(Action write) {
    if (failed_) {
        return;
    }
    try {
        write(*file_);
    } catch (const common::Error&) {
        failed_ = true;
        file_.reset();
    }
}

void FileWrittenAhead::WriteGathered() {
    if (!gathered_.empty()) {
        Write(gathered_);
        gathered_.clear();
    }
}

// With a flush aside to come, the disk starts on each large write at once:
// by the time the file is complete, little is left to flush.
void FileWrittenAhead::Write(std::span<const uint8_t> bytes) {
    Attempt([&](common::OutputFile& file) {
        file.Write(bytes);
        if (flushAside_) {
            file.StartWriteback();
        }
    });
}

// A piece that does not fit beside those gathered sends them on first, so
// that the bytes reach the file in their order.
void FileWrittenAhead::Append(std::span<const uint8_t> bytes) {
    if (failed_) {
        return;
    }
    if (gathered_.size() + bytes.size() > kGatheredWrite) {
        WriteGathered();
    }
    if (bytes.size() >= kGatheredWrite) {
        Write(bytes);
        return;
    }
    gathered_.reserve(kGatheredWrite);
    gathered_.insert(gathered_.end(), bytes.begin(), bytes.end());
}

void FileWrittenAhead::Overwrite(uint64_t offset, std::span<const uint8_t> bytes) {
    WriteGathered();
    Attempt([&](common::OutputFile& file) { file.WriteAt(offset, bytes); });
}

// The flush runs aside when a thread can be had; else in its turn. The
// thread takes no signal: they reach the thread that names the files.
void FileWrittenAhead::Complete() {
    WriteGathered();
    gathered_ = std::vector<uint8_t>();
    complete_ = true;
    if (failed_ || !flushAside_) {
        return;
    }
    try {
        common::StartThreadsWithoutSignals([this] {
            flushing_ = std::thread([this] {
                try {
                    file_->Finish();
                } catch (const common::Error&) {
                    failed_ = true;
                }
            });
        });
    } catch (const std::system_error&) {
    }
}

void FileWrittenAhead::WaitForTheFlush() {
    if (flushing_.joinable()) {
        flushing_.join();
    }
}

bool FileWrittenAhead::Ready() {
    WaitForTheFlush();
    return complete_ && !failed_;
}

void FileWrittenAhead::Commit() {
    file_->Commit();
}

void FileWrittenAhead::GiveUp() {
    WaitForTheFlush();
    file_.reset();
    failed_ = true;
}

OutputsWrittenAhead::OutputsWrittenAhead(const OutputDirectory& directory, bool flushAside)
    : iwad(directory.PathOf(app::kIwadName), flushAside), soundFont(directory.PathOf(app::kSoundFontName), flushAside) {}

bool OutputsWrittenAhead::BothReady() {
    const bool iwadReady = iwad.Ready();
    if (iwadReady && soundFont.Ready()) {
        return true;
    }
    iwad.GiveUp();
    soundFont.GiveUp();
    return false;
}

namespace {

// One output in its turn: its announcement, then its name given (to the file
// written ahead, when there is one, else to the bytes written now), then its
// success line.
void OutputInTurn(const char* announcement, const common::FileContents& contents, const std::string& path,
                  FileWrittenAhead* writtenAhead, ConversionLogs logs) {
    logs.progress.Progress("%s", announcement);
    if (writtenAhead != nullptr) {
        writtenAhead->Commit();
    } else {
        WriteInTurn(contents, path);
    }
    logs.successes.Printf("Sucessfully created %s", path.c_str());
}

}  // namespace

void WriteOutputs(const app::ConvertedFiles& files, const OutputDirectory& directory, ConversionLogs logs,
                  OutputsWrittenAhead* writtenAhead) {
    const bool ahead = writtenAhead != nullptr && writtenAhead->BothReady();
    OutputInTurn("Writing IWAD File...", files.iwad, directory.PathOf(app::kIwadName),
                 ahead ? &writtenAhead->iwad : nullptr, logs);
    OutputInTurn("Writing Soundfont File...", files.soundFont, directory.PathOf(app::kSoundFontName),
                 ahead ? &writtenAhead->soundFont : nullptr, logs);
}

void ConvertIntoDirectory(app::ConversionInput input, const OutputDirectory& directory, ConversionLogs logs) {
    OutputsWrittenAhead writtenAhead(directory, input.jobs != 1);
    input.iwadStream = &writtenAhead.iwad;
    input.soundFontStream = &writtenAhead.soundFont;
    const app::ConvertedFiles files = app::Convert(std::move(input), logs.progress);
    WriteOutputs(files, directory, logs, &writtenAhead);
}

}  // namespace cli
