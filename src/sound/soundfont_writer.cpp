#include "sound/soundfont_writer.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace sound {

namespace {

constexpr uint32_t kInfoSize = 36;      // "INFO", "ifil" 4 and its version, "INAM" 12 and the name
constexpr uint32_t kSdtaOverhead = 12;  // "sdta", then the "smpl" tag and size
constexpr uint32_t kPdtaOverhead = 76;  // "pdta", then 8 bytes of header per sub-chunk
constexpr uint16_t kVersionMajor = 2;
constexpr uint16_t kVersionMinor = 1;
constexpr std::array<char, 12> kBankName{"ROVAROD.SF2"};

// Little-endian output in one growing buffer. Text goes in byte by byte:
// g++ 12 at -O3 takes a range insert into the still empty buffer for an
// overflow (-Wstringop-overflow), which it is not.
class ChunkWriter {
public:
    void Tag(std::string_view tag) {
        for (char c : tag) {
            U8(static_cast<uint8_t>(c));
        }
    }
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Name(const RecordName& name) { Tag({name.data(), name.size()}); }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

void PutRecord(ChunkWriter& out, const PresetHeader& r) {
    out.Name(r.name);
    out.U16(r.preset);
    out.U16(r.bank);
    out.U16(r.bagIndex);
    out.U32(0);  // library
    out.U32(0);  // genre
    out.U32(0);  // morphology
}

void PutRecord(ChunkWriter& out, const Bag& r) {
    out.U16(r.generatorIndex);
    out.U16(r.modulatorIndex);
}

void PutRecord(ChunkWriter& out, const Modulator& r) {
    for (uint16_t field : {r.source, r.destination, r.amount, r.amountSource, r.transform}) {
        out.U16(field);
    }
}

void PutRecord(ChunkWriter& out, const Generator& r) {
    out.U16(r.number);
    out.U16(r.amount);
}

void PutRecord(ChunkWriter& out, const Instrument& r) {
    out.Name(r.name);
    out.U16(r.bagIndex);
}

void PutRecord(ChunkWriter& out, const SampleHeader& r) {
    out.Name(r.name);
    for (uint32_t field : {r.start, r.end, r.loopStart, r.loopEnd, r.sampleRate}) {
        out.U32(field);
    }
    out.U8(r.pitchKey);
    out.U8(static_cast<uint8_t>(r.pitchCorrection));
    out.U16(r.link);
    out.U16(r.type);
}

template <typename Record>
void PutChunk(ChunkWriter& out, std::string_view tag, const std::vector<Record>& records, uint32_t recordSize) {
    out.Tag(tag);
    out.U32(ChunkSize(records, recordSize));
    for (const Record& record : records) {
        PutRecord(out, record);
    }
}

// The sizes the file states, from what it holds.
struct ListSizes {
    uint32_t sdta;
    uint32_t pdta;

    explicit ListSizes(const SoundFontBuilder& soundFont)
        : sdta(static_cast<uint32_t>(soundFont.pool().size()) + kSdtaOverhead),
          pdta(kPdtaOverhead + ChunkSize(soundFont.presets(), kPresetHeaderSize) +
               ChunkSize(soundFont.presetBags(), kBagSize) + ChunkSize(soundFont.presetModulators(), kModulatorSize) +
               ChunkSize(soundFont.presetGenerators(), kGeneratorSize) +
               ChunkSize(soundFont.instruments(), kInstrumentSize) +
               ChunkSize(soundFont.instrumentBags(), kBagSize) +
               ChunkSize(soundFont.instrumentModulators(), kModulatorSize) +
               ChunkSize(soundFont.instrumentGenerators(), kGeneratorSize) +
               ChunkSize(soundFont.samples(), kSampleHeaderSize)) {}

    // What follows the RIFF chunk's size: "sfbk" and the three lists, each
    // with its 8-byte header.
    uint32_t riff() const { return 4 + (8 + kInfoSize) + (8 + sdta) + (8 + pdta); }
};

// The RIFF header, the INFO list and the sdta list up to the pool.
ChunkWriter FileHead(const SoundFontBuilder& soundFont, const ListSizes& sizes) {
    ChunkWriter out;
    out.Tag("RIFF");
    out.U32(sizes.riff());
    out.Tag("sfbk");
    out.Tag("LIST");
    out.U32(kInfoSize);
    out.Tag("INFO");
    out.Tag("ifil");
    out.U32(4);
    out.U16(kVersionMajor);
    out.U16(kVersionMinor);
    out.Tag("INAM");
    out.U32(static_cast<uint32_t>(kBankName.size()));
    out.Tag(std::string_view(kBankName.data(), kBankName.size()));
    out.Tag("LIST");
    out.U32(sizes.sdta);
    out.Tag("sdta");
    out.Tag("smpl");
    out.U32(static_cast<uint32_t>(soundFont.pool().size()));
    return out;
}

ChunkWriter PdtaList(const SoundFontBuilder& soundFont, const ListSizes& sizes) {
    ChunkWriter out;
    out.Tag("LIST");
    out.U32(sizes.pdta);
    out.Tag("pdta");
    PutChunk(out, "phdr", soundFont.presets(), kPresetHeaderSize);
    PutChunk(out, "pbag", soundFont.presetBags(), kBagSize);
    PutChunk(out, "pmod", soundFont.presetModulators(), kModulatorSize);
    PutChunk(out, "pgen", soundFont.presetGenerators(), kGeneratorSize);
    PutChunk(out, "inst", soundFont.instruments(), kInstrumentSize);
    PutChunk(out, "ibag", soundFont.instrumentBags(), kBagSize);
    PutChunk(out, "imod", soundFont.instrumentModulators(), kModulatorSize);
    PutChunk(out, "igen", soundFont.instrumentGenerators(), kGeneratorSize);
    PutChunk(out, "shdr", soundFont.samples(), kSampleHeaderSize);
    return out;
}

}  // namespace

void WriteSoundFont(SoundFontBuilder soundFont, common::OutputSink& sink) {
    const ListSizes sizes(soundFont);
    sink.AppendOwned(FileHead(soundFont, sizes).Take());
    sink.AppendOwned(soundFont.TakePool());
    sink.AppendOwned(PdtaList(soundFont, sizes).Take());
    sink.Complete();
}

}  // namespace sound
