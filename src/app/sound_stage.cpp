#include "app/sound_stage.h"

#include "sound/samples.h"
#include "sound/sn64_bank.h"
#include "sound/sound_image.h"
#include "sound/soundfont_presets.h"

namespace app {

SoundResults RunSoundStage(std::span<const uint8_t> cartridge, common::Log& log) {
    sound::SoundImage image(cartridge);
    const sound::Sn64Bank bank = sound::ParseBank(image, log);
    music::Sequences sequences = music::ConvertSequences(image, bank, log);
    SoundResults results;
    const int64_t sampleBase = sound::SampleBase(bank, sequences.block.Span());
    const std::vector<int32_t> sampleHeaders = sound::DecodeWaves(image, bank, sampleBase, results.soundFont, log);
    results.soundFont.SetModulators();
    sound::BuildPresets(bank, sampleHeaders, results.soundFont, log);
    results.soundFont.FinishSizes();
    results.sequences = std::move(sequences.sequences);
    return results;
}

}  // namespace app
