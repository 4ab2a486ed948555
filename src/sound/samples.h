#pragma once

// The bank's compressed sample data lies behind the sequence block: the
// bank, padded to 16 bytes; the sequence block with its 32-byte header,
// padded to 16 bytes; then the VADPCM frames of every wave, each wave at its
// dataOffset. The used waves are decoded to 16-bit PCM into the SoundFont's
// sample pool, one sample header each.

#include <cstdint>
#include <vector>

#include "common/log.h"
#include "sound/sn64_bank.h"
#include "sound/sound_image.h"
#include "sound/soundfont_builder.h"

namespace sound {

// Where the sample data begins in the image: bank start + bankSpan +
// sequenceSpan, the sequence block's length rounded up to 16 with its header.
int64_t SampleBase(const Sn64Bank& bank, uint32_t sequenceSpan);

// Decodes every wave that some patch uses, once each, in ascending wave
// index, into the SoundFont's pool (prints "Decompressing audio..." for
// each), then appends the terminal "EOS" header. Returns per wave the index
// of its sample header, -1 for a wave not decoded. Fails for frames outside
// the image and predictor indices of 8 or more.
std::vector<int32_t> DecodeWaves(const SoundImage& image, const Sn64Bank& bank, int64_t sampleBase,
                                 SoundFontBuilder& soundFont, common::Log& log);

}  // namespace sound
