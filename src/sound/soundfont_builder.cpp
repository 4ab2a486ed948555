#include "sound/soundfont_builder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "common/log.h"
#include "sound/sn64_bank.h"

SoundFontBuilder soundFont;

namespace {

constexpr uint32_t kInitialRiffSize = 56;
constexpr uint32_t kInfoSize = 36;
constexpr uint32_t kSdtaOverhead = 12;  // "sdta", then the "smpl" tag and size
constexpr uint32_t kPdtaOverhead = 76;  // "pdta", then 8 bytes of header per sub-chunk
constexpr uint32_t kSilenceAfterSample = 64;  // 32 silent samples
constexpr uint32_t kSampleRate = 22050;
constexpr uint8_t kPitchKey = 60;
constexpr uint16_t kMonoSample = 1;
// The pool is written in one piece, so it stays below 2 GiB with its list header.
constexpr uint64_t kMaxPoolLength = std::numeric_limits<int32_t>::max() - kSdtaOverhead;

RecordName ToRecordName(std::string_view name) {
    RecordName field{};
    std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
    return field;
}

// Every index the lists store is 16-bit in the file.
uint16_t RecordIndex(size_t count, const char* what) {
    if (count > std::numeric_limits<uint16_t>::max()) {
        Sys_Error("SoundFont_BuildPresets: More than 65535 %s", what);
    }
    return static_cast<uint16_t>(count);
}

// Loop record 0 is read where it lies, for the terminal header as well.
const LoopEntry& LoopRecord(int32_t loopIndex) {
    return loopIndex == 0 ? sn64Bank.loopRecordZero : sn64Bank.loops[static_cast<size_t>(loopIndex)];
}

}  // namespace

void SoundFont_Init() {
    soundFont = SoundFontBuilder{};
    soundFont.riffSize = kInitialRiffSize;
    soundFont.infoSize = kInfoSize;
    soundFont.versionMajor = 2;
    soundFont.versionMinor = 1;
    std::memcpy(soundFont.bankName.data(), "ROVAROD.SF2", 12);
    soundFont.sdtaSize = kSdtaOverhead;
}

void SoundFont_AddSampleHeader(std::string_view name, uint32_t length, uint32_t position, int32_t loopIndex) {
    SampleHeader header;
    header.name = ToRecordName(name);
    header.start = position / 2;
    header.end = header.start + length / 2;
    if (loopIndex != -1) {
        const LoopEntry& loop = LoopRecord(loopIndex);
        header.loopStart = header.start + loop.loopStart;
        header.loopEnd = header.start + loop.loopEnd;
    } else {
        header.loopStart = header.start;
        header.loopEnd = header.end - 1;
    }
    header.sampleRate = kSampleRate;
    header.pitchKey = kPitchKey;
    // Looped or not, every sample is mono; the zone's sampleModes generator
    // says whether it loops.
    header.type = kMonoSample;
    soundFont.samples.push_back(header);
}

void SoundFont_AddSample(std::span<const uint8_t> pcm, std::string_view name, int32_t loopIndex) {
    const uint64_t position = soundFont.pool.size();
    const uint64_t newLength = position + pcm.size() + kSilenceAfterSample;
    if (newLength > kMaxPoolLength) {
        Sys_Error("SoundFont_AddSample: Sample pool exceeds 2 GiB");
    }
    try {
        soundFont.pool.resize(static_cast<size_t>(newLength), 0);
    } catch (const std::bad_alloc&) {
        Sys_Error("Mem_Alloc: Out of memory");
    }
    std::copy(pcm.begin(), pcm.end(), soundFont.pool.begin() + static_cast<std::ptrdiff_t>(position));
    soundFont.sdtaSize = static_cast<uint32_t>(newLength) + kSdtaOverhead;
    SoundFont_AddSampleHeader(name, static_cast<uint32_t>(pcm.size()), static_cast<uint32_t>(position), loopIndex);
}

void SoundFont_AddPreset(std::string_view name, uint16_t preset, uint16_t bank) {
    soundFont.presets.push_back(
        {ToRecordName(name), preset, bank, RecordIndex(soundFont.presetBags.size(), "preset bags")});
}

void SoundFont_AddPresetBag() {
    soundFont.presetBags.push_back({RecordIndex(soundFont.presetGenerators.size(), "preset generators"), 0});
}

void SoundFont_AddPresetGen(uint16_t number, uint16_t amount) {
    soundFont.presetGenerators.push_back({number, amount});
}

void SoundFont_AddInstrument(std::string_view name) {
    soundFont.instruments.push_back(
        {ToRecordName(name), RecordIndex(soundFont.instruments.size(), "instruments")});
}

void SoundFont_AddInstrumentBag() {
    soundFont.instrumentBags.push_back(
        {RecordIndex(soundFont.instrumentGenerators.size(), "instrument generators"), 0});
}

void SoundFont_AddInstrumentGen(uint16_t number, uint16_t amount) {
    soundFont.instrumentGenerators.push_back({number, amount});
}

void SoundFont_SetModulators() {
    soundFont.presetModulators = {{0, 0, 0, 0, 1}};
    soundFont.instrumentModulators = {{0, 0, 0, 0, 3}};
}

void SoundFont_FinishSizes() {
    soundFont.pdtaSize = kPdtaOverhead + SoundFont_ChunkSize(soundFont.presets, kPresetHeaderSize) +
                         SoundFont_ChunkSize(soundFont.presetBags, kBagSize) +
                         SoundFont_ChunkSize(soundFont.presetModulators, kModulatorSize) +
                         SoundFont_ChunkSize(soundFont.presetGenerators, kGeneratorSize) +
                         SoundFont_ChunkSize(soundFont.instruments, kInstrumentSize) +
                         SoundFont_ChunkSize(soundFont.instrumentBags, kBagSize) +
                         SoundFont_ChunkSize(soundFont.instrumentModulators, kModulatorSize) +
                         SoundFont_ChunkSize(soundFont.instrumentGenerators, kGeneratorSize) +
                         SoundFont_ChunkSize(soundFont.samples, kSampleHeaderSize);
    soundFont.riffSize += soundFont.pdtaSize + soundFont.sdtaSize + 8;
}
