#include "cli/output_files.h"

#include <system_error>
#include <utility>

#include "common/error.h"
#include "common/path.h"
#include "common/signals.h"

namespace cli {

namespace {

// Small pieces (the IWAD's lumps are mostly images of a few kilobytes) are
// gathered into writes of this size, so that the file costs a few system
// calls rather than thousands; larger pieces are written as they are.
constexpr size_t kGatheredWrite = size_t{256} << 10;

// How much is written before the disk is asked to start on it.
constexpr size_t kWritebackStep = size_t{2} << 20;

// Writes the file in its turn, one write a piece.
void WriteInTurn(const common::MemorySink& contents, const std::string& path) {
    common::OutputFile file(path);
    for (const std::vector<uint8_t>& piece : contents.pieces()) {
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

WriteAheadSink::WriteAheadSink(std::string target, bool flushAside) : flushAside_(flushAside) {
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

WriteAheadSink::~WriteAheadSink() {
    WaitForTheFlush();
}

template <typename Action>
void WriteAheadSink::Attempt(Action write) {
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

void WriteAheadSink::WriteGathered() {
    if (!gathered_.empty()) {
        Write(gathered_);
        gathered_.clear();
    }
}

// With a flush aside to come, the disk starts on what was written each time
// a few megabytes have gathered: by the time the file is complete, little is
// left to flush, and asking costs a system call, not one per write.
void WriteAheadSink::Write(std::span<const uint8_t> bytes) {
    Attempt([&](common::OutputFile& file) {
        file.Write(bytes);
        notWrittenBack_ += bytes.size();
        if (flushAside_ && notWrittenBack_ >= kWritebackStep) {
            file.StartWriteback();
            notWrittenBack_ = 0;
        }
    });
}

// A piece that does not fit beside those gathered sends them on first, so
// that the bytes reach the file in their order.
void WriteAheadSink::Append(std::span<const uint8_t> bytes) {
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

void WriteAheadSink::Overwrite(uint64_t offset, std::span<const uint8_t> bytes) {
    WriteGathered();
    Attempt([&](common::OutputFile& file) { file.WriteAt(offset, bytes); });
}

// The flush runs aside when a thread can be had; else in its turn. The
// thread takes no signal: they reach the thread that names the files.
void WriteAheadSink::Complete() {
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

void WriteAheadSink::WaitForTheFlush() {
    if (flushing_.joinable()) {
        flushing_.join();
    }
}

bool WriteAheadSink::Ready() {
    WaitForTheFlush();
    return complete_ && !failed_;
}

void WriteAheadSink::Commit() {
    file_->Commit();
}

void WriteAheadSink::GiveUp() {
    WaitForTheFlush();
    file_.reset();
    failed_ = true;
}

namespace {

// Whether both files are ready to be named; if not, both are given up.
bool BothReady(WriteAheadSink& iwad, WriteAheadSink& soundFont) {
    const bool iwadReady = iwad.Ready();
    if (iwadReady && soundFont.Ready()) {
        return true;
    }
    iwad.GiveUp();
    soundFont.GiveUp();
    return false;
}

// One output in its turn: its announcement, then its name given (to the file
// written ahead, when there is one, else to the bytes written now), then its
// success line.
void OutputInTurn(const char* announcement, const common::MemorySink& contents, const std::string& path,
                  WriteAheadSink* writtenAhead, ConversionLogs logs) {
    logs.progress.Progress("%s", announcement);
    if (writtenAhead != nullptr) {
        writtenAhead->Commit();
    } else {
        WriteInTurn(contents, path);
    }
    logs.successes.Printf("Sucessfully created %s", path.c_str());
}

}  // namespace

void WriteOutputs(const app::FilesInMemory& files, const OutputDirectory& directory, ConversionLogs logs,
                  WriteAheadSink& iwadAhead, WriteAheadSink& soundFontAhead) {
    const bool ahead = BothReady(iwadAhead, soundFontAhead);
    OutputInTurn("Writing IWAD File...", files.iwad, directory.PathOf(app::kIwadName), ahead ? &iwadAhead : nullptr,
                 logs);
    OutputInTurn("Writing Soundfont File...", files.soundFont, directory.PathOf(app::kSoundFontName),
                 ahead ? &soundFontAhead : nullptr, logs);
}

void ConvertIntoDirectory(app::ConversionInput input, const OutputDirectory& directory, ConversionLogs logs) {
    const bool flushAside = input.jobs != 1;
    WriteAheadSink iwadAhead(directory.PathOf(app::kIwadName), flushAside);
    WriteAheadSink soundFontAhead(directory.PathOf(app::kSoundFontName), flushAside);
    app::FilesInMemory files;
    common::TeeSink iwad(iwadAhead, files.iwad);
    common::TeeSink soundFont(soundFontAhead, files.soundFont);
    app::Convert(std::move(input), {iwad, soundFont}, logs.progress);
    WriteOutputs(files, directory, logs, iwadAhead, soundFontAhead);
}

}  // namespace cli
