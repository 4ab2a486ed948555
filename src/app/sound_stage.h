#pragma once

// The sound stage: the SN64 bank, the SSEQ sequences to MIDI, the VADPCM
// samples and the SoundFont's presets and instruments. It converts the
// bank's and the sequence block's fields in a private copy of the cartridge
// image, released when it returns; the sample data's place follows from the
// sequence block, so the sequences come before the samples.

#include <cstdint>
#include <span>
#include <vector>

#include "common/log.h"
#include "music/sseq.h"
#include "sound/sn64_bank.h"
#include "sound/soundfont_builder.h"

namespace app {

struct SoundResults {
    sound::Sn64Bank bank;
    music::Sequences sequences;
    std::vector<int32_t> sampleHeaderOfWave;  // -1 for a wave not decoded
    sound::SoundFontBuilder soundFont;
};

SoundResults RunSoundStage(std::span<const uint8_t> cartridge, common::Log& log);

}  // namespace app
