// The converter's entry points for the page. The page's Web Worker
// (web/page/worker.js) calls them one after another on its own thread:
//
//   murken_take_rom(name, size)  where to put the bytes of the file the user
//                                chose, named as the file is
//   murken_report()              prints the dump report, as --identify does;
//                                returns the verdict's name ("supported", ...)
//   murken_convert()             converts the ROM; 0 once both files are
//                                handed over, 1 after the "ERROR: " line
//
// What the converter prints and the files it makes go to functions the
// worker puts on the module object: onText(kind, text) for the report, the
// progress messages and the failure, each as the command line prints them;
// onPiece(file, bytes) for every piece of an output file in order, then
// onFile(file, md5). The conversion runs on the worker's thread alone
// (jobs = 1): without threads the page needs no cross-origin isolation, so
// any static web server can serve it.

#include <emscripten.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversion.h"
#include "app/dump_report.h"
#include "app/failure_report.h"
#include "common/file_contents.h"
#include "common/input_file.h"
#include "common/log.h"
#include "common/md5.h"
#include "rom/cartridge_table.h"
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

const rom::CartridgeTable& Cartridges() {
#ifdef MURKEN_WEB_FIXTURE
    return rom::FixtureCartridges();
#else
    return rom::ProductCartridges();
#endif
}

// The Content files are embedded in the module under /Content; the converter
// asks for them as "Content/<name>".
std::vector<uint8_t> ReadEmbeddedContent(const std::string& path) {
    constexpr std::array<std::string_view, 1> kModuleRoot = {"/"};
    return common::ReadInputFile(path, kModuleRoot);
}

// For the worker, which words its advice after the verdict.
const char* VerdictName(rom::Verdict verdict) {
    switch (verdict) {
        case rom::Verdict::Supported: return "supported";
        case rom::Verdict::NotACartridge: return "not-a-cartridge";
        case rom::Verdict::CopierHeader: return "copier-header";
        case rom::Verdict::AnotherGame: return "another-game";
        case rom::Verdict::OverDump: return "over-dump";
        case rom::Verdict::Trimmed: return "trimmed";
        case rom::Verdict::DamagedOrModified: return "damaged-or-modified";
    }
    return "";
}

void HandOver(const char* name, const common::FileContents& contents) {
    common::Md5 md5;
    for (const std::vector<uint8_t>& piece : contents.pieces) {
        md5.Update(piece);
        PostPiece(name, piece.data(), piece.size());
    }
    PostFile(name, common::ToHex(md5.Finish()).c_str());
}

struct ChosenRom {
    std::string name;
    std::vector<uint8_t> bytes;
};

ChosenRom chosen;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE uint8_t* murken_take_rom(const char* name, size_t size) {
    chosen.name = name;
    chosen.bytes = std::vector<uint8_t>(size);
    return chosen.bytes.data();
}

EMSCRIPTEN_KEEPALIVE const char* murken_report() {
    const rom::DumpCheck check = rom::CheckDump(chosen.bytes, Cartridges());
    PageText report(TextKind::Report);
    common::Log log(report);
    app::PrintDumpReport(check, chosen.bytes, chosen.name, log);
    return VerdictName(check.verdict);
}

EMSCRIPTEN_KEEPALIVE int murken_convert() {
    PageText progress(TextKind::Progress);
    common::Log progressLog(progress);
    app::ConversionInput input;
    input.romFile = std::move(chosen.bytes);
    input.romPath = chosen.name;
    input.cartridges = &Cartridges();
    input.readContent = ReadEmbeddedContent;
    input.jobs = 1;
    try {
        const app::ConvertedFiles files = app::Convert(std::move(input), progressLog);
        HandOver("MURKEN.WAD", files.iwad);
        HandOver("ROVAROD.SF2", files.soundFont);
        return 0;
    } catch (...) {
        PageText failure(TextKind::Failure);
        common::Log failureLog(failure);
        app::PrintCurrentFailure(chosen.name, failureLog);
        return 1;
    }
}

}  // extern "C"
