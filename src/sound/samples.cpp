#include "sound/samples.h"

#include <array>
#include <cstdio>
#include <limits>
#include <span>

#include "common/byteorder.h"
#include "common/error.h"
#include "sound/vadpcm.h"

namespace sound {

namespace {

constexpr int64_t kPcmBytesPerFrame = 2 * kVadpcmFrameSamples;
// SoundFont 2 requires at least this many points a sample.
constexpr size_t kMinimumSamplePoints = 48;

// Decodes wave `w` into 16-bit little-endian PCM.
std::vector<uint8_t> DecodeWave(const SoundImage& image, const Sn64Bank& bank, int64_t sampleBase, size_t w) {
    const WaveEntry& wave = bank.waves[w];
    const int64_t length = wave.dataLength - wave.dataLength % kVadpcmFrameSize;
    const int64_t frames = length / kVadpcmFrameSize;
    const int64_t data = sampleBase + wave.dataOffset;
    if (!image.Contains(data, length)) {
        common::Fail("Sound_DecodeWaves: Wave %zu data lies outside the ROM image", w);
    }
    const int64_t pcmLength = frames * kPcmBytesPerFrame;
    if (pcmLength > std::numeric_limits<int32_t>::max()) {
        common::Fail("Sound_DecodeWaves: Wave %zu decodes to more than 2 GiB", w);
    }
    if (frames == 0) {
        // A wave too short for one whole frame decodes to no points, which
        // readers refuse or crash on: it becomes the shortest sample
        // allowed, silent, laid out like any other.
        return std::vector<uint8_t>(2 * kMinimumSamplePoints);
    }
    std::vector<uint8_t> pcm(static_cast<size_t>(pcmLength));

    const PredictorBook& book = bank.books[w];
    const std::span<const uint8_t> compressed(image.At(data), static_cast<size_t>(length));
    VadpcmState state{};
    std::array<int16_t, kVadpcmFrameSamples> samples{};
    uint8_t* out = pcm.data();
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
    return pcm;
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
    for (size_t w = 0; w < waveCount; ++w) {
        if (!used[w]) {
            continue;
        }
        log.Progress("Decompressing audio...");
        const std::vector<uint8_t> pcm = DecodeWave(image, bank, sampleBase, w);
        char name[32];
        std::snprintf(name, sizeof name, "SFX_%03zu", w);
        sampleHeader[w] = static_cast<int32_t>(soundFont.samples().size());
        soundFont.AddSample(pcm, name, bank.LoopRecord(bank.waves[w].loopIndex));
    }
    soundFont.AddSampleHeader("EOS", 0, 0, bank.LoopRecord(0));
    return sampleHeader;
}

}  // namespace sound
