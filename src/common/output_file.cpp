/*
 * OutputFile writes through a platform HiddenFile from CreateHiddenFile, and the target's name
 * appears only on Commit. The constructor checks the path's length, removes temporaries beside the
 * target whose converter has ended, then creates the hidden file. Write and WriteAt go through
 * WriteAll to WriteSome. Commit runs Finish unless it has run, then seals, renames and flushes the
 * directory. Each failure goes through FailOnFile with the target's name.
 */
#include "common/output_file.h"

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.h"
#include "common/hidden_file.h"
#include "common/path.h"
#include "common/system_reason.h"

namespace common {

namespace {

// What follows the target's name in a temporary name, before the process's
// number, '-' and the random characters.
constexpr std::string_view kTemporaryMarker = ".murken-convert-";
constexpr std::string_view kRandomCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kRandomLength = 6;

// The process number in `rest`, what follows the marker of a temporary name
// of ours: decimal digits without a leading zero, below 2^31, then '-' and
// exactly kRandomLength random characters. Nothing when `rest` is not so.
std::optional<uint32_t> MakerOfTemporary(std::string_view rest) {
    // Example: "4242-q7Xe0b" has its dash at 4 and size 11 = 4 + 1 + 6, giving 4242. A missing
    // dash (npos) or more than ten digits fails dash > 10 before rest[0] is read, so an empty rest
    // is never indexed.
    const size_t dash = rest.find('-');
    if (dash == 0 || dash > 10 || rest[0] == '0' || rest.size() != dash + 1 + kRandomLength) {
        return std::nullopt;
    }
    // Kept in 64 bits: ten digits reach at most 9999999999, so the sum cannot wrap before the
    // INT32_MAX test.
    uint64_t process = 0;
    for (const char digit : rest.substr(0, dash)) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        process = process * 10 + static_cast<uint64_t>(digit - '0');
    }
    if (process > INT32_MAX || rest.substr(dash + 1).find_first_not_of(kRandomCharacters) != std::string_view::npos) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(process);
}

// Removes what killed converters left beside `target`: its temporary files
// whose process is gone.
void RemoveTemporariesLeftBehind(const std::string& target) {
    const std::string prefix = target + std::string(kTemporaryMarker);
    for (const std::string& path : FilesBeginningWith(prefix)) {
        // The listing may match without regard to case (FindFirstFileW), so only names spelt
        // exactly like the prefix go on.
        if (!path.starts_with(prefix)) {
            continue;
        }
        const std::optional<uint32_t> maker = MakerOfTemporary(std::string_view(path).substr(prefix.size()));
        // A running process's temporaries stay, and so do names that MakerOfTemporary refuses.
        if (maker && ProcessHasEnded(*maker)) {
            RemoveFile(path);
        }
    }
}

}  // namespace

std::string TemporaryName(const std::string& target) {
    std::random_device entropy;
    // Example: MURKEN.WAD.murken-convert-4242-q7Xe0b, the form MakerOfTemporary reads back.
    std::string name = target + std::string(kTemporaryMarker) + std::to_string(ThisProcess()) + '-';
    for (size_t i = 0; i < kRandomLength; ++i) {
        name += kRandomCharacters[entropy() % kRandomCharacters.size()];
    }
    return name;
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    if (target_.size() > kMaxPathLength) {
        FailOnFile(target_, "the path is longer than " + std::to_string(kMaxPathLength) + " characters",
                   "File_Open: Couldn't create %s", target_.c_str());
    }
    RemoveTemporariesLeftBehind(target_);
    hidden_ = CreateHiddenFile(target_);
    if (!hidden_) {
        FailOnFile(target_, LastSystemReason(), "File_Open: Couldn't create %s", target_.c_str());
    }
}

// The system's reason is taken before the file is discarded, which makes
// calls of its own.
void OutputFile::FailAndDiscard(const char* format) {
    const std::string reason = LastSystemReason();
    hidden_->Discard();
    FailOnFile(target_, reason, format, target_.c_str());
}

// Defined here, where HiddenFile is a complete type as unique_ptr needs; destroying hidden_
// discards a file that was not committed.
OutputFile::~OutputFile() = default;

bool OutputFile::VanishesIfKilled() const {
    return hidden_->VanishesIfKilled();
}

void OutputFile::WriteAll(std::span<const uint8_t> bytes, std::optional<uint64_t> offset) {
    const auto length = static_cast<int>(bytes.size());
    int written = 0;
    while (written < length) {
        // For WriteAt the offset moves on by what is written; appends pass no offset and go on
        // from the file's own position.
        const std::optional<uint64_t> at =
            offset ? std::optional(*offset + static_cast<uint64_t>(written)) : std::nullopt;
        const int64_t n = hidden_->WriteSome(bytes.subspan(static_cast<size_t>(written)), at);
        // Zero counts as failure too, so the loop cannot spin. Example: 100 bytes, a first call
        // writing 60 and a second returning 0 report "Miscounted 60 < 100".
        if (n <= 0) {
            FailOnFile(target_, LastSystemReason(), "File_Write: Miscounted %i < %i",
                       n < 0 && written == 0 ? -1 : written, length);
        }
        written += static_cast<int>(n);
    }
}

void OutputFile::Write(std::span<const uint8_t> bytes) {
    WriteAll(bytes, std::nullopt);
}

void OutputFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
    WriteAll(bytes, offset);
}

void OutputFile::StartWriteback() {
    hidden_->StartWriteback();
}

void OutputFile::Finish() {
    if (!hidden_->Flush()) {
        FailAndDiscard("File_Close: Couldn't finish %s");
    }
    finished_ = true;
}

void OutputFile::Commit() {
    // A Finish that has already run, perhaps on another thread, is not repeated.
    if (!finished_) {
        Finish();
    }
    if (!hidden_->Seal()) {
        FailAndDiscard("File_Close: Couldn't finish %s");
    }
    if (!hidden_->TakeTargetName()) {
        FailAndDiscard("File_Open: Unable to overwrite %s");
    }
    // FlushDirectory reports nothing, so Commit cannot fail once the name is taken.
    hidden_->FlushDirectory();
}

}  // namespace common
