#pragma once

// The bank's compressed sample data lies behind the sequence block: the
// bank, padded to 16 bytes; the sequence block with its 32-byte header,
// padded to 16 bytes; then the VADPCM frames of every wave, each wave at its
// dataOffset. The used waves are decoded to 16-bit PCM into the SoundFont's
// sample pool, one sample header each.

#include <cstdint>
#include <vector>

#include "common/memory.h"

struct DecodedWaves {
    // Where the sample data begins in the ROM image.
    int64_t sampleBase = 0;
    // Per wave (by waveNumber): the decoded sample as a 44-byte PCM WAV
    // header (mono, 16-bit, 22050 Hz) and its samples; empty until decoded.
    std::vector<MemBlock> images;
    // Per wave: the index of its sample header, -1 when it was not decoded.
    std::vector<int32_t> sampleHeader;
};

extern DecodedWaves decodedWaves;

// sampleBase = bank start + bankSpan + 32 + (the last sequence's size +
// tableSize + the last sequence's offset, rounded up to 16), in 32-bit
// unsigned arithmetic for the sum and the rounding.
void Sound_LocateSamples();

// Releases the WAV images. No output holds them (the SoundFont's pool has
// its own copy of the samples): they go once the sound stage is done.
void Sound_ReleaseWavImages();

// Decodes every wave that some patch uses (the wave of each patch's first
// subpatch and of each of its layers), once each, in ascending wave index,
// into the SoundFont's pool, then appends the terminal "EOS" header. Fatal
// for frames outside the ROM image and predictor indices of 8 or more.
void Sound_DecodeWaves();
