#pragma once

// The one SoundFont 2.01 bank under construction: the sample pool and the
// nine record lists of the "pdta" list, with the sizes the writer needs.
// Records are kept as values and laid out little-endian by the writer:
//   phdr 38 bytes: name[20], preset, bank, bag index (16-bit each), library,
//     genre, morphology (32-bit each)
//   pbag, ibag 4 bytes: generator index, modulator index
//   pmod, imod 10 bytes: source, destination, amount, amount source, transform
//   pgen, igen 4 bytes: generator number, 16-bit amount
//   inst 22 bytes: name[20], bag index
//   shdr 46 bytes: name[20], start, end, loop start, loop end, sample rate
//     (32-bit each), pitch key, pitch correction (8-bit), link, type (16-bit)
// Every list ends with a terminal record ("EOP", "EOI", "EOS", and a bag and
// a generator after the last real ones).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "sound/sn64_bank.h"

namespace sound {

using RecordName = std::array<char, 20>;

struct PresetHeader {
    RecordName name{};
    uint16_t preset = 0;
    uint16_t bank = 0;
    uint16_t bagIndex = 0;
};

struct Bag {
    uint16_t generatorIndex = 0;
    uint16_t modulatorIndex = 0;
};

struct Modulator {
    uint16_t source = 0;
    uint16_t destination = 0;
    uint16_t amount = 0;
    uint16_t amountSource = 0;
    uint16_t transform = 0;
};

struct Generator {
    uint16_t number = 0;
    uint16_t amount = 0;
};

struct Instrument {
    RecordName name{};
    uint16_t bagIndex = 0;
};

struct SampleHeader {
    RecordName name{};
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t sampleRate = 0;
    uint8_t pitchKey = 0;
    int8_t pitchCorrection = 0;
    uint16_t link = 0;
    uint16_t type = 0;
};

constexpr uint32_t kPresetHeaderSize = 38;
constexpr uint32_t kBagSize = 4;
constexpr uint32_t kModulatorSize = 10;
constexpr uint32_t kGeneratorSize = 4;
constexpr uint32_t kInstrumentSize = 22;
constexpr uint32_t kSampleHeaderSize = 46;

// Each list's chunk size: its record count times the record size.
template <typename Record>
uint32_t ChunkSize(const std::vector<Record>& list, uint32_t recordSize) {
    return static_cast<uint32_t>(list.size()) * recordSize;
}

// The bank under construction, a value: samples, presets and instruments
// are added in their order, and every size the file states is worked out
// where the file is written (sound/soundfont_writer.h). It starts with an
// empty pool and no records but the single record of each modulator list,
// which every bank of the game holds: 0, 0, 0, 0, 1 for the presets and
// 0, 0, 0, 0, 3 for the instruments.
class SoundFontBuilder {
public:
    SoundFontBuilder();

    // Makes room for the pool's next `samples` samples, `pcmBytes` bytes of
    // PCM all told, so that the pool grows once rather than as each comes.
    void ReservePool(uint64_t pcmBytes, size_t samples);
    // Appends `pcmBytes` bytes of PCM to the pool, followed by 32 silent
    // samples, and a sample header for it; `loop` is the wave's loop record,
    // null for none. Returns where the PCM goes, zeros until the caller
    // writes it there: a wave is decoded straight into the pool.
    std::span<uint8_t> AddSample(size_t pcmBytes, std::string_view name, const LoopEntry* loop);
    // Appends a sample header for `length` PCM bytes at pool position
    // `position` without touching the pool (the terminal "EOS").
    void AddSampleHeader(std::string_view name, uint32_t length, uint32_t position, const LoopEntry* loop);

    // The list operations of the preset builder. Each new preset takes the
    // number of preset bags so far as its bag index, each new bag the number
    // of generators so far in its list, each new instrument the number of
    // instruments before it. Fail when an index no longer fits 16 bits.
    void AddPreset(std::string_view name, uint16_t preset, uint16_t bank);
    void AddPresetBag();
    void AddPresetGen(uint16_t number, uint16_t amount);
    void AddInstrument(std::string_view name);
    void AddInstrumentBag();
    void AddInstrumentGen(uint16_t number, uint16_t amount);

    // 16-bit little-endian PCM; its length is the "smpl" chunk size and the
    // write position of the next sample.
    const std::vector<uint8_t>& pool() const { return pool_; }
    const std::vector<PresetHeader>& presets() const { return presets_; }
    const std::vector<Bag>& presetBags() const { return presetBags_; }
    const std::vector<Modulator>& presetModulators() const { return presetModulators_; }
    const std::vector<Generator>& presetGenerators() const { return presetGenerators_; }
    const std::vector<Instrument>& instruments() const { return instruments_; }
    const std::vector<Bag>& instrumentBags() const { return instrumentBags_; }
    const std::vector<Modulator>& instrumentModulators() const { return instrumentModulators_; }
    const std::vector<Generator>& instrumentGenerators() const { return instrumentGenerators_; }
    const std::vector<SampleHeader>& samples() const { return samples_; }

    // The pool, handed over whole to the file it is written into; the
    // records stay.
    std::vector<uint8_t> TakePool() { return std::move(pool_); }

private:
    std::vector<uint8_t> pool_;
    std::vector<PresetHeader> presets_;
    std::vector<Bag> presetBags_;
    std::vector<Modulator> presetModulators_;
    std::vector<Generator> presetGenerators_;
    std::vector<Instrument> instruments_;
    std::vector<Bag> instrumentBags_;
    std::vector<Modulator> instrumentModulators_;
    std::vector<Generator> instrumentGenerators_;
    std::vector<SampleHeader> samples_;
};

}  // namespace sound
