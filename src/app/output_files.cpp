#include "app/output_files.h"

#include <system_error>
#include <utility>

#include "common/error.h"

namespace app {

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

FileWrittenBehind::FileWrittenBehind(std::string target, bool flushAside) : flushAside_(flushAside) {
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

FileWrittenBehind::~FileWrittenBehind() {
    WaitForTheFlush();
}

template <typename Action>
void FileWrittenBehind::Attempt(Action write) {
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

void FileWrittenBehind::WritePending() {
    if (!pending_.empty()) {
        Write(pending_);
        pending_.clear();
    }
}

// With a flush aside to come, the disk starts on each large write at once:
// by the time the file is complete, little is left to flush.
void FileWrittenBehind::Write(std::span<const uint8_t> bytes) {
    Attempt([&](common::OutputFile& file) {
        file.Write(bytes);
        if (flushAside_) {
            file.StartWriteback();
        }
    });
}

void FileWrittenBehind::Append(std::span<const uint8_t> bytes) {
    if (failed_) {
        return;
    }
    if (pending_.size() + bytes.size() > kGatheredWrite) {
        WritePending();
    }
    if (bytes.size() >= kGatheredWrite) {
        Write(bytes);
        return;
    }
    pending_.reserve(kGatheredWrite);
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

void FileWrittenBehind::Overwrite(uint64_t offset, std::span<const uint8_t> bytes) {
    WritePending();
    Attempt([&](common::OutputFile& file) { file.WriteAt(offset, bytes); });
}

// The flush runs aside when a thread can be had; else in its turn.
void FileWrittenBehind::Complete() {
    WritePending();
    pending_ = std::vector<uint8_t>();
    complete_ = true;
    if (failed_ || !flushAside_) {
        return;
    }
    try {
        flushing_ = std::thread([this] {
            try {
                file_->Finish();
            } catch (const common::Error&) {
                failed_ = true;
            }
        });
    } catch (const std::system_error&) {
    }
}

void FileWrittenBehind::WaitForTheFlush() {
    if (flushing_.joinable()) {
        flushing_.join();
    }
}

bool FileWrittenBehind::Ready() {
    WaitForTheFlush();
    return complete_ && !failed_;
}

void FileWrittenBehind::Commit() {
    file_->Commit();
}

void FileWrittenBehind::GiveUp() {
    WaitForTheFlush();
    file_.reset();
    failed_ = true;
}

OutputsWrittenBehind::OutputsWrittenBehind(const std::string& directory, bool flushAside)
    : iwad(directory + "/MURKEN.WAD", flushAside), soundFont(directory + "/ROVAROD.SF2", flushAside) {}

bool OutputsWrittenBehind::BothReady() {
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
                  FileWrittenBehind* writtenAhead, common::Log& log) {
    log.Progress("%s", announcement);
    if (writtenAhead != nullptr) {
        writtenAhead->Commit();
    } else {
        WriteInTurn(contents, path);
    }
    log.Printf("Sucessfully created %s", path.c_str());
}

}  // namespace

void WriteOutputs(const ConvertedFiles& files, const std::string& directory, common::Log& log,
                  OutputsWrittenBehind* writtenBehind) {
    const bool ahead = writtenBehind != nullptr && writtenBehind->BothReady();
    OutputInTurn("Writing IWAD File...", files.iwad, directory + "/MURKEN.WAD", ahead ? &writtenBehind->iwad : nullptr,
                 log);
    OutputInTurn("Writing Soundfont File...", files.soundFont, directory + "/ROVAROD.SF2",
                 ahead ? &writtenBehind->soundFont : nullptr, log);
}

void ConvertIntoDirectory(ConversionInput input, const std::string& directory, common::Log& log) {
    OutputsWrittenBehind writtenBehind(directory, input.jobs != 1);
    input.iwadStream = &writtenBehind.iwad;
    input.soundFontStream = &writtenBehind.soundFont;
    const ConvertedFiles files = Convert(std::move(input), log);
    WriteOutputs(files, directory, log, &writtenBehind);
}

}  // namespace app
