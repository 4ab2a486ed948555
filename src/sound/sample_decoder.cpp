/*
 * Decodes the bank's VADPCM waves into standalone mono 16-bit WAV images and adds each used one to
 * the SoundFont as a sample. Sound_LocateSamples must run first: it sets decodedWaves.sampleBase
 * from the parsed bank and sequence block, and DecodeWave adds each wave's dataOffset to that
 * base. Sound_DecodeWaves then fills decodedWaves.images and decodedWaves.sampleHeader, and
 * Sound_ReleaseWavImages later frees the images while keeping their slots.
 */
#include "sound/sample_decoder.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

#include "common/byteorder.h"
#include "common/log.h"
#include "music/sseq.h"
#include "rom/rom_image.h"
#include "sound/sn64_bank.h"
#include "sound/soundfont_builder.h"
#include "sound/vadpcm.h"

DecodedWaves decodedWaves;

namespace {

constexpr int32_t kWavHeaderSize = 44;
constexpr uint32_t kWavSampleRate = 22050;
// Each frame yields kVadpcmFrameSamples samples of 2 bytes each.
constexpr int64_t kPcmBytesPerFrame = 2 * kVadpcmFrameSamples;

void WriteWavHeader(uint8_t* image, uint32_t pcmLength) {
    std::memcpy(image, "RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the PCM.
    WriteLe32(image + 4, pcmLength + 36);
    std::memcpy(image + 8, "WAVEfmt ", 8);
    WriteLe32(image + 16, 16);
    WriteLe16(image + 20, 1);  // PCM
    WriteLe16(image + 22, 1);  // mono
    WriteLe32(image + 24, kWavSampleRate);
    // Byte rate is rate times 2, because the data is mono with 2-byte samples. The block align of
    // 2 and the 16 bits per sample that follow match this.
    WriteLe32(image + 28, kWavSampleRate * 2);
    WriteLe16(image + 32, 2);
    WriteLe16(image + 34, 16);
    std::memcpy(image + 36, "data", 4);
    WriteLe32(image + 40, pcmLength);
}

// Decodes wave `w` into a new WAV image.
MemBlock DecodeWave(size_t w) {
    const WaveEntry& wave = sn64Bank.waves[w];
    // Trailing bytes that do not fill a whole frame are dropped. For example, a dataLength of two
    // and a half frames decodes only 2 frames.
    const int64_t length = wave.dataLength - wave.dataLength % kVadpcmFrameSize;
    const int64_t frames = length / kVadpcmFrameSize;
    const int64_t data = decodedWaves.sampleBase + wave.dataOffset;
    if (!romImage.Contains(data, length)) {
        Sys_Error("Sound_DecodeWaves: Wave %zu data lies outside the ROM image", w);
    }
    const int64_t pcmLength = frames * kPcmBytesPerFrame;
    // The total image size, PCM plus the 44-byte header, must fit the int32_t that Mem_Alloc
    // takes.
    if (pcmLength > std::numeric_limits<int32_t>::max() - kWavHeaderSize) {
        Sys_Error("Sound_DecodeWaves: Wave %zu decodes to more than 2 GiB", w);
    }
    MemBlock image = Mem_Alloc(static_cast<int32_t>(pcmLength) + kWavHeaderSize);
    WriteWavHeader(image.data(), static_cast<uint32_t>(pcmLength));

    const PredictorBook& book = sn64Bank.books[w];
    const auto compressed = romImage.bytes().subspan(static_cast<size_t>(data), static_cast<size_t>(length));
    // The decoder state is created once per wave, so each frame continues from where the previous
    // one left off.
    VadpcmState state{};
    std::array<int16_t, kVadpcmFrameSamples> samples{};
    uint8_t* out = image.data() + kWavHeaderSize;
    for (int64_t f = 0; f < frames; ++f) {
        const auto frame = compressed.subspan(static_cast<size_t>(f * kVadpcmFrameSize)).first<kVadpcmFrameSize>();
        const int predictor = Vadpcm_PredictorIndex(frame[0]);
        // Each book holds kPredictorCount predictors, so a larger index would read past the book.
        if (predictor >= kPredictorCount) {
            Sys_Error("Sound_DecodeWaves: Wave %zu frame %lli uses predictor %i, the book has %i", w,
                      static_cast<long long>(f), predictor, kPredictorCount);
        }
        Vadpcm_DecodeFrame(frame, book, state, samples);
        for (const int16_t sample : samples) {
            WriteLe16(out, static_cast<uint16_t>(sample));
            out += 2;
        }
    }
    return image;
}

}  // namespace

void Sound_LocateSamples() {
    // For example, t = 100 gives padding (0u - 100) % 16 = 12. That rounds t up to 112, and adding
    // the 32-byte header gives a sequenceSpan of 144. A t that is already a multiple of 16 gets no
    // padding.
    const uint32_t t = static_cast<uint32_t>(sseqBlock.lastSequenceSize) + sseqBlock.tableSize +
                       sseqBlock.lastSequenceOffset;
    const uint32_t sequenceSpan = t + ((0u - t) % 16u) + 32u;
    decodedWaves.sampleBase = sn64Bank.start + sn64Bank.bankSpan + sequenceSpan;
}

void Sound_ReleaseWavImages() {
    // Each image is reset in place rather than the vector being cleared, so indices into images
    // stay valid.
    for (MemBlock& image : decodedWaves.images) {
        image = MemBlock{};
    }
}

void Sound_DecodeWaves() {
    const size_t waveCount = sn64Bank.waves.size();
    decodedWaves.images.clear();
    decodedWaves.images.resize(waveCount);
    // -1 marks a wave that no patch uses and that gets no sample.
    decodedWaves.sampleHeader.assign(waveCount, -1);
    const std::vector<bool> used = Bank_UsedWaves();
    for (size_t w = 0; w < waveCount; ++w) {
        if (!used[w]) {
            continue;
        }
        Log_Progress("Decompressing audio...");
        MemBlock image = DecodeWave(w);
        char name[32];
        std::snprintf(name, sizeof name, "SFX_%03zu", w);
        // Records how many samples exist before this wave's sample is added.
        decodedWaves.sampleHeader[w] = static_cast<int32_t>(soundFont.samples.size());
        // Departure from the old output: a wave shorter than one frame used
        // to become a sample of no points (start = end), which SoundFont 2
        // forbids and readers reject or crash on. It becomes the shortest
        // sample allowed, 48 silent points, laid out like any other.
        static constexpr std::array<uint8_t, 2 * 48> kShortestSample{};
        // The span is empty exactly when the wave has no whole frame, because the image is then
        // only its header.
        std::span<const uint8_t> pcm = image.span().subspan(kWavHeaderSize);
        if (pcm.empty()) {
            pcm = kShortestSample;
        }
        SoundFont_AddSample(pcm, name, sn64Bank.waves[w].loopIndex);
        // The image is moved only after SoundFont_AddSample has read pcm, which may point into it.
        decodedWaves.images[sn64Bank.waves[w].waveNumber] = std::move(image);
    }
    // The terminal header is added once, after every used wave.
    SoundFont_AddSampleHeader("EOS", 0, 0, 0);
}
