/*
 * Collects a SoundFont bank in memory: each sample's PCM goes into one byte pool followed by
 * silence, and its header counts in 16-bit sample units. Preset and instrument records are
 * appended in call order, each taking the current length of the list it points into as its index.
 * An index over 16 bits or a pool past the limit stops the program through common::Fail.
 */
#include "sound/soundfont_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "common/error.h"

namespace sound {

namespace {

constexpr uint32_t kSdtaOverhead = 12;  // "sdta", then the "smpl" tag and size
constexpr uint32_t kSilenceAfterSample = 64;  // 32 silent samples
constexpr uint32_t kSampleRate = 22050;
constexpr uint8_t kPitchKey = 60;
constexpr uint16_t kMonoSample = 1;
// The pool is written in one piece, so it stays below 2 GiB with its list header.
constexpr uint64_t kMaxPoolLength = std::numeric_limits<int32_t>::max() - kSdtaOverhead;

// Copies at most 20 characters and zero-fills the rest, so a name of 20 or more characters is
// stored without a terminating zero.
RecordName ToRecordName(std::string_view name) {
    RecordName field{};
    std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
    return field;
}

// Every index the lists store is 16-bit in the file.
uint16_t RecordIndex(size_t count, const char* what) {
    // 65535 itself still fits; 65536 fails.
    if (count > std::numeric_limits<uint16_t>::max()) {
        common::Fail("SoundFont_BuildPresets: More than 65535 %s", what);
    }
    return static_cast<uint16_t>(count);
}

}  // namespace

SoundFontBuilder::SoundFontBuilder() : presetModulators_{{0, 0, 0, 0, 1}}, instrumentModulators_{{0, 0, 0, 0, 3}} {}

void SoundFontBuilder::AddSampleHeader(std::string_view name, uint32_t length, uint32_t position,
                                       const LoopEntry* loop) {
    SampleHeader header;
    header.name = ToRecordName(name);
    // Positions and lengths are in bytes but the header counts 16-bit samples: a sample at byte
    // 1000 with 200 bytes gets start 500 and end 600.
    header.start = position / 2;
    header.end = header.start + length / 2;
    if (loop != nullptr) {
        // The loop record's points are taken as offsets from the sample's own start.
        header.loopStart = header.start + loop->loopStart;
        header.loopEnd = header.start + loop->loopEnd;
    } else {
        // Without a loop record the loop spans the whole sample, 500 to 599 in that example.
        header.loopStart = header.start;
        header.loopEnd = header.end - 1;
    }
    header.sampleRate = kSampleRate;
    header.pitchKey = kPitchKey;
    // Looped or not, every sample is mono; the zone's sampleModes generator
    // says whether it loops.
    header.type = kMonoSample;
    samples_.push_back(header);
}

void SoundFontBuilder::ReservePool(uint64_t pcmBytes, size_t samples) {
    // Counted in 64 bits so that many samples times 64 bytes cannot overflow; a total past the
    // limit reserves nothing and leaves AddSample to fail when the pool really crosses it.
    const uint64_t length = pool_.size() + pcmBytes + uint64_t{samples} * kSilenceAfterSample;
    if (length <= kMaxPoolLength) {
        pool_.reserve(static_cast<size_t>(length));
    }
}

std::span<uint8_t> SoundFontBuilder::AddSample(size_t pcmBytes, std::string_view name, const LoopEntry* loop) {
    const uint64_t position = pool_.size();
    const uint64_t newLength = position + pcmBytes + kSilenceAfterSample;
    if (newLength > kMaxPoolLength) {
        common::Fail("SoundFont_AddSample: Sample pool exceeds 2 GiB");
    }
    // Zero-filling also covers the trailing silence, which the returned span leaves out; a later
    // resize may move the pool, so the span stays good only until the next AddSample.
    pool_.resize(static_cast<size_t>(newLength), 0);
    AddSampleHeader(name, static_cast<uint32_t>(pcmBytes), static_cast<uint32_t>(position), loop);
    return std::span(pool_).subspan(static_cast<size_t>(position), pcmBytes);
}

void SoundFontBuilder::AddPreset(std::string_view name, uint16_t preset, uint16_t bank) {
    presets_.push_back({ToRecordName(name), preset, bank, RecordIndex(presetBags_.size(), "preset bags")});
}

void SoundFontBuilder::AddPresetBag() {
    presetBags_.push_back({RecordIndex(presetGenerators_.size(), "preset generators"), 0});
}

void SoundFontBuilder::AddPresetGen(uint16_t number, uint16_t amount) {
    presetGenerators_.push_back({number, amount});
}

void SoundFontBuilder::AddInstrument(std::string_view name) {
    instruments_.push_back({ToRecordName(name), RecordIndex(instruments_.size(), "instruments")});
}

void SoundFontBuilder::AddInstrumentBag() {
    instrumentBags_.push_back({RecordIndex(instrumentGenerators_.size(), "instrument generators"), 0});
}

void SoundFontBuilder::AddInstrumentGen(uint16_t number, uint16_t amount) {
    instrumentGenerators_.push_back({number, amount});
}

}  // namespace sound
