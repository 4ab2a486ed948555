#include "sound/samples.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "common/byteorder.h"
#include "common/error.h"
#include "sound/vadpcm.h"

namespace sound {

namespace {

constexpr int64_t kPcmBytesPerFrame = 2 * kVadpcmFrameSamples;
// SoundFont 2 requires at least this many points a sample.
constexpr size_t kMinimumSamplePoints = 48;

// The PCM a wave decodes to: 16 samples of 16 bits a whole frame.
int64_t PcmLength(const WaveEntry& wave) {
    return (wave.dataLength - wave.dataLength % kVadpcmFrameSize) / kVadpcmFrameSize * kPcmBytesPerFrame;
}

// Decodes wave `w` into the pool as 16-bit little-endian PCM, as a sample
// named `name`.
void DecodeWave(const SoundImage& image, const Sn64Bank& bank, int64_t sampleBase, size_t w, std::string_view name,
                SoundFontBuilder& soundFont) {
    const WaveEntry& wave = bank.waves[w];
    const LoopEntry* loop = bank.LoopRecord(wave.loopIndex);
    const int64_t length = wave.dataLength - wave.dataLength % kVadpcmFrameSize;
    const int64_t frames = length / kVadpcmFrameSize;
    const int64_t data = sampleBase + wave.dataOffset;
    if (!image.Contains(data, length)) {
        common::Fail("Sound_DecodeWaves: Wave %zu data lies outside the ROM image", w);
    }
    const int64_t pcmLength = PcmLength(wave);
    if (pcmLength > std::numeric_limits<int32_t>::max()) {
        common::Fail("Sound_DecodeWaves: Wave %zu decodes to more than 2 GiB", w);
    }
    if (frames == 0) {
        // A wave too short for one whole frame decodes to no points, which
        // readers refuse or crash on: it becomes the shortest sample
        // allowed, silent, laid out like any other.
        soundFont.AddSample(2 * kMinimumSamplePoints, name, loop);
        return;
    }
    uint8_t* out = soundFont.AddSample(static_cast<size_t>(pcmLength), name, loop).data();

    const PredictorBook& book = bank.books[w];
    const std::span<const uint8_t> compressed(image.At(data), static_cast<size_t>(length));
    VadpcmState state{};
    std::array<int16_t, kVadpcmFrameSamples> samples{};
    for (int64_t f = 0; f < frames; ++f) {
        const auto frame = compressed.subspan(static_cast<size_t>(f * kVadpcmFrameSize)).first<kVadpcmFrameSize>();
        const int predictor = VadpcmPredictorIndex(frame[0]);
        if (predictor >= kPredictorCount) {
            common::Fail("Sound_DecodeWaves: Wave %zu frame %lli uses predictor %i, the book has %i", w,
                         static_cast<long long>(f), predictor, kPredictorCount);
        }
        DecodeVadpcmFrame(frame, book, state, samples);
        for (const int16_t sample : samples) {
            common::WriteLe16(out, static_cast<uint16_t>(sample));
            out += 2;
        }
    }
}

// The pool's room for the used waves, as far as their lengths are sound:
// an estimate for the reservation, which checks nothing.
void ReserveThePool(const Sn64Bank& bank, const std::vector<bool>& used, SoundFontBuilder& soundFont) {
    uint64_t pcmBytes = 0;
    size_t samples = 0;
    for (size_t w = 0; w < bank.waves.size(); ++w) {
        const int64_t length = PcmLength(bank.waves[w]);
        if (used[w] && length >= 0 && length <= std::numeric_limits<int32_t>::max()) {
            pcmBytes += static_cast<uint64_t>(std::max<int64_t>(length, 2 * kMinimumSamplePoints));
            ++samples;
        }
    }
    soundFont.ReservePool(pcmBytes, samples);
}

}  // namespace

int64_t SampleBase(const Sn64Bank& bank, uint32_t sequenceSpan) {
    return bank.start + bank.bankSpan + sequenceSpan;
}

std::vector<int32_t> DecodeWaves(const SoundImage& image, const Sn64Bank& bank, int64_t sampleBase,
                                 SoundFontBuilder& soundFont, common::Log& log) {
    const size_t waveCount = bank.waves.size();
    std::vector<int32_t> sampleHeader(waveCount, -1);
    const std::vector<bool> used = bank.UsedWaves();
    ReserveThePool(bank, used, soundFont);
    for (size_t w = 0; w < waveCount; ++w) {
        if (!used[w]) {
            continue;
        }
        log.Progress("Decompressing audio...");
        char name[32];
        std::snprintf(name, sizeof name, "SFX_%03zu", w);
        const auto header = static_cast<int32_t>(soundFont.samples().size());
        DecodeWave(image, bank, sampleBase, w, name, soundFont);
        sampleHeader[w] = header;
    }
    soundFont.AddSampleHeader("EOS", 0, 0, bank.LoopRecord(0));
    return sampleHeader;
}

}  // namespace sound
