/*
 * Runs the sound stage on its own SoundImage of the cartridge bytes, filling one SoundResults.
 */
#include "app/sound_stage.h"

#include "sound/samples.h"
#include "sound/sn64_bank.h"
#include "sound/sound_image.h"
#include "sound/soundfont_presets.h"

namespace app {

SoundResults RunSoundStage(std::span<const uint8_t> cartridge, common::Log& log) {
    sound::SoundImage image(cartridge);
    SoundResults results;
    results.bank = sound::ParseBank(image, log);
    results.sequences = music::ConvertSequences(image, results.bank, log);
    // The sample base needs both the bank and the parsed sequence block, so the sequences must be
    // converted first.
    const int64_t sampleBase = sound::SampleBase(results.bank, results.sequences.block.Span());
    results.sampleHeaderOfWave = sound::DecodeWaves(image, results.bank, sampleBase, results.soundFont, log);
    sound::BuildPresets(results.bank, results.sampleHeaderOfWave, results.soundFont, log);
    return results;
}

}  // namespace app
