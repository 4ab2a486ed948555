// The converter's entry points for the page. The page's Web Worker
// (web/page/worker.js) calls them one after another on its own thread, for
// each file the user chooses:
//
//   murken_rom_new(name, size)   a ROM of `size` bytes named as the file is;
//                                the worker copies the file's bytes to
//                                murken_rom_bytes(rom) as it reads them, and
//   murken_rom_hash(rom, size)   after each piece: the next `size` bytes go
//                                into the file's MD5 while the rest is read
//   murken_report(rom)           prints the dump report, as --identify does;
//                                returns the verdict's name ("supported", ...)
//   murken_convert(rom)          converts the ROM, whose bytes it takes over;
//                                0 once both files are handed over, 1 after
//                                the "ERROR: " line
//   murken_rom_free(rom)         releases the ROM
//
// What the converter prints and the files it makes go to functions the
// worker puts on the module object: onText(kind, text) for the report, the
// progress messages and the failure, each as the command line prints them;
// for each output file onFile(file, size), then onPiece(bytes) for every
// piece of it in order (a view of the module's memory, valid during the
// call); after the IWAD's pieces onLumpKinds(kinds), one byte per lump of its
// directory, in order: the app::LumpKind of the lump (0 other, 1 sprite,
// 2 texture, 3 graphic, 4 HUD sprite, 5 a Content picture), from which the
// worker finds the pictures to show. Once both files are handed over,
// onFilesReady(), so that the page can set them out while the module works
// out each file's MD5 for onDigest(file, md5). The conversion runs on the
// worker's thread alone (jobs = 1): without threads the page needs no
// cross-origin isolation, so any static web server, or a file opened from
// the disk, can hold it.

#include <emscripten.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/content_reader.h"
#include "app/conversion.h"
#include "app/dump_report.h"
#include "app/failure_report.h"
#include "app/lump_kind.h"
#include "common/output_sink.h"
#include "common/log.h"
#include "common/md5.h"
#include "rom/accepted_cartridges.h"
#include "rom/dump_check.h"

namespace {

// The kinds of text, as the worker tells them apart.
enum class TextKind { Report = 0, Progress = 1, Failure = 2 };

// The numbers the worker knows the lumps' kinds by.
static_assert(static_cast<int>(app::LumpKind::Other) == 0 && static_cast<int>(app::LumpKind::Sprite) == 1 &&
              static_cast<int>(app::LumpKind::Texture) == 2 && static_cast<int>(app::LumpKind::Graphic) == 3 &&
              static_cast<int>(app::LumpKind::HudSprite) == 4 && static_cast<int>(app::LumpKind::ContentPicture) == 5);

// clang-format off
EM_JS(void, PostText, (int kind, const char* text, size_t length), {
    Module.onText(kind, UTF8ToString(text, length));
});
EM_JS(void, PostFile, (const char* file, size_t size), {
    Module.onFile(UTF8ToString(file), size);
});
EM_JS(void, PostPiece, (const uint8_t* data, size_t size), {
    Module.onPiece(HEAPU8.subarray(data, data + size));
});
EM_JS(void, PostLumpKinds, (const uint8_t* kinds, size_t count), {
    Module.onLumpKinds(HEAPU8.slice(kinds, kinds + count));
});
EM_JS(void, PostFilesReady, (), {
    Module.onFilesReady();
});
EM_JS(void, PostDigest, (const char* file, const char* md5), {
    Module.onDigest(UTF8ToString(file), UTF8ToString(md5));
});
// clang-format on

class PageText : public common::MessageSink {
public:
    explicit PageText(TextKind kind) : kind_(kind) {}
    void Write(std::string_view text) override { PostText(static_cast<int>(kind_), text.data(), text.size()); }

private:
    TextKind kind_;
};

// For the page, which words its advice after the verdict.
const char* VerdictName(rom::Verdict verdict) {
    switch (verdict) {
        case rom::Verdict::Supported: return "supported";
        case rom::Verdict::NotACartridge: return "not-a-cartridge";
        case rom::Verdict::AnotherGame: return "another-game";
        case rom::Verdict::OverDump: return "over-dump";
        case rom::Verdict::Trimmed: return "trimmed";
        case rom::Verdict::DamagedOrModified: return "damaged-or-modified";
    }
    return "";
}

void HandOver(const char* name, const common::MemorySink& contents) {
    PostFile(name, contents.size());
    for (const std::vector<uint8_t>& piece : contents.pieces()) {
        PostPiece(piece.data(), piece.size());
    }
}

void PostMd5(const char* name, const common::MemorySink& contents) {
    common::Md5 md5;
    for (const std::vector<uint8_t>& piece : contents.pieces()) {
        md5.Update(piece);
    }
    PostDigest(name, common::ToHex(md5.Finish()).c_str());
}

}  // namespace

// The file the user chose, as the page's worker holds it between calls, and
// the MD5 of its first `hashed` bytes.
struct ChosenRom {
    std::string name;
    std::vector<uint8_t> bytes;
    common::Md5 md5;
    size_t hashed = 0;
};

extern "C" {

EMSCRIPTEN_KEEPALIVE ChosenRom* murken_rom_new(const char* name, size_t size) {
    auto* rom = new ChosenRom;
    rom->name = name;
    rom->bytes.resize(size);
    return rom;
}

EMSCRIPTEN_KEEPALIVE uint8_t* murken_rom_bytes(ChosenRom* rom) {
    return rom->bytes.data();
}

EMSCRIPTEN_KEEPALIVE void murken_rom_hash(ChosenRom* rom, size_t size) {
    const std::span<const uint8_t> piece = std::span<const uint8_t>(rom->bytes).subspan(rom->hashed, size);
    rom->md5.Update(piece);
    rom->hashed += piece.size();
}

EMSCRIPTEN_KEEPALIVE void murken_rom_free(ChosenRom* rom) {
    delete rom;
}

EMSCRIPTEN_KEEPALIVE const char* murken_report(ChosenRom* rom) {
    const rom::DumpCheck check = rom::CheckDump(rom->bytes, rom::AcceptedCartridges());
    PageText report(TextKind::Report);
    common::Log log(report);
    if (rom->hashed == rom->bytes.size()) {
        app::PrintDumpReport(check, rom->md5.Finish(), rom->name, log);
    } else {
        app::PrintDumpReport(check, rom->bytes, rom->name, log);
    }
    return VerdictName(check.verdict);
}

EMSCRIPTEN_KEEPALIVE int murken_convert(ChosenRom* rom) {
    PageText progress(TextKind::Progress);
    common::Log progressLog(progress);
    app::ConversionInput input;
    input.romFile = std::move(rom->bytes);
    input.cartridges = &rom::AcceptedCartridges();
    input.readContent = app::ReadBuiltInContent;
    input.jobs = 1;
    try {
        const app::FilesInMemory files = app::ConvertInMemory(std::move(input), progressLog);
        HandOver(app::kIwadName, files.iwad);
        const auto* kinds = reinterpret_cast<const uint8_t*>(files.iwadLumpKinds.data());
        PostLumpKinds(kinds, files.iwadLumpKinds.size());
        HandOver(app::kSoundFontName, files.soundFont);
        PostFilesReady();
        PostMd5(app::kIwadName, files.iwad);
        PostMd5(app::kSoundFontName, files.soundFont);
        return 0;
    } catch (...) {
        PageText failure(TextKind::Failure);
        common::Log failureLog(failure);
        app::PrintCurrentFailure(failureLog);
        return 1;
    }
}

}  // extern "C"
