// The converter's entry points for the page. The page's Web Worker
// (web/page/worker.js) calls them one after another on its own thread, for
// each file the user chooses:
//
//   murken_rom_new(name, size)   a ROM of `size` bytes named as the file is;
//                                the worker copies the file's bytes to
//                                murken_rom_bytes(rom)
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
// onPiece(file, bytes) for every piece of an output file in order, then
// onFile(file, md5). The conversion runs on the worker's thread alone
// (jobs = 1): without threads the page needs no cross-origin isolation, so
// any static web server can serve it.

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/content_reader.h"
#include "app/conversion.h"
#include "app/dump_report.h"
#include "app/failure_report.h"
#include "common/output_sink.h"
#include "common/log.h"
#include "common/md5.h"
#include "rom/accepted_cartridges.h"
#include "rom/dump_check.h"

namespace {

// The kinds of text, as the worker tells them apart.
enum class TextKind { Report = 0, Progress = 1, Failure = 2 };

// clang-format off
EM_JS(void, PostText, (int kind, const char* text, size_t length), {
    Module.onText(kind, UTF8ToString(text, length));
});
EM_JS(void, PostPiece, (const char* file, const uint8_t* data, size_t size), {
    Module.onPiece(UTF8ToString(file), HEAPU8.subarray(data, data + size));
});
EM_JS(void, PostFile, (const char* file, const char* md5), {
    Module.onFile(UTF8ToString(file), UTF8ToString(md5));
});
// clang-format on

class PageText : public common::MessageSink {
public:
    explicit PageText(TextKind kind) : kind_(kind) {}
    void Write(std::string_view text) override { PostText(static_cast<int>(kind_), text.data(), text.size()); }

private:
    TextKind kind_;
};

// For the worker, which words its advice after the verdict.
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
    common::Md5 md5;
    for (const std::vector<uint8_t>& piece : contents.pieces()) {
        md5.Update(piece);
        PostPiece(name, piece.data(), piece.size());
    }
    PostFile(name, common::ToHex(md5.Finish()).c_str());
}

}  // namespace

// The file the user chose, as the page's worker holds it between calls.
struct ChosenRom {
    std::string name;
    std::vector<uint8_t> bytes;
};

extern "C" {

EMSCRIPTEN_KEEPALIVE ChosenRom* murken_rom_new(const char* name, size_t size) {
    return new ChosenRom{name, std::vector<uint8_t>(size)};
}

EMSCRIPTEN_KEEPALIVE uint8_t* murken_rom_bytes(ChosenRom* rom) {
    return rom->bytes.data();
}

EMSCRIPTEN_KEEPALIVE void murken_rom_free(ChosenRom* rom) {
    delete rom;
}

EMSCRIPTEN_KEEPALIVE const char* murken_report(const ChosenRom* rom) {
    const rom::DumpCheck check = rom::CheckDump(rom->bytes, rom::AcceptedCartridges());
    PageText report(TextKind::Report);
    common::Log log(report);
    app::PrintDumpReport(check, rom->bytes, rom->name, log);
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
        HandOver(app::kSoundFontName, files.soundFont);
        return 0;
    } catch (...) {
        PageText failure(TextKind::Failure);
        common::Log failureLog(failure);
        app::PrintCurrentFailure(failureLog);
        return 1;
    }
}

}  // extern "C"
