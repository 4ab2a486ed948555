#include "sound/soundfont_presets.h"

#include <cmath>
#include <cstdio>

namespace sound {

namespace {

constexpr double kLog10Of2 = 0.3010299956639812;
constexpr uint16_t kContinuousLoop = 1;

int32_t Truncated(double value) {
    return static_cast<int32_t>(std::trunc(value));
}

uint16_t LowBits(int32_t amount) {
    return static_cast<uint16_t>(amount);
}

// The zone names its wave's sample header, which DecodeWaves made for every
// wave a layer uses.
void AddZoneGenerators(SoundFontBuilder& soundFont, const SubpatchEntry& layer, const WaveEntry& wave,
                       int32_t sampleHeader) {
    soundFont.AddInstrumentGen(kGenKeyRange, static_cast<uint16_t>(layer.keyLow | layer.keyHigh << 8));
    if (layer.volume <= 126) {
        soundFont.AddInstrumentGen(kGenInitialAttenuation, LowBits(AttenuationAmount(layer.volume)));
    }
    if (layer.pan != 64) {
        soundFont.AddInstrumentGen(kGenPan, LowBits(PanAmount(layer.pan)));
    }
    if (layer.attackTime >= 2) {
        soundFont.AddInstrumentGen(kGenAttackVolEnv, LowBits(EnvelopeAmount(layer.attackTime)));
    }
    if (layer.releaseTime >= 2) {
        soundFont.AddInstrumentGen(kGenReleaseVolEnv, LowBits(EnvelopeAmount(layer.releaseTime)));
    }
    if (wave.loopIndex != -1) {
        soundFont.AddInstrumentGen(kGenSampleModes, kContinuousLoop);
    }
    soundFont.AddInstrumentGen(kGenOverridingRootKey, LowBits(RootKeyAmount(layer.rootKey, wave.tuneCents)));
    soundFont.AddInstrumentGen(kGenSampleId, LowBits(sampleHeader));
}

// One preset zone and its own single-zone instrument.
void AddLayer(SoundFontBuilder& soundFont, const SubpatchEntry& layer, const WaveEntry& wave, int32_t sampleHeader) {
    soundFont.AddPresetBag();
    soundFont.AddPresetGen(kGenInstrument, LowBits(soundFont.instrumentNumber));
    char name[32];
    std::snprintf(name, sizeof name, "INST_%03d", soundFont.instrumentNumber);
    soundFont.AddInstrument(name);
    soundFont.AddInstrumentBag();
    AddZoneGenerators(soundFont, layer, wave, sampleHeader);
    ++soundFont.instrumentNumber;
}

}  // namespace

int32_t AttenuationAmount(uint8_t volume) {
    return Truncated((((127 - volume) * 45) / 63.5) / 0.1);
}

int32_t PanAmount(uint8_t pan) {
    return Truncated(((pan * 25 - 1600) * 0.03125) / 0.1);
}

int32_t EnvelopeAmount(int16_t milliseconds) {
    return Truncated(std::log10(milliseconds / 1000.0) / kLog10Of2 * 1200);
}

int32_t RootKeyAmount(uint8_t rootKey, int32_t tuneCents) {
    return rootKey - tuneCents / 100;
}

void BuildPresets(const Sn64Bank& bank, const std::vector<int32_t>& sampleHeaderOfWave, SoundFontBuilder& soundFont,
                  common::Log& log) {
    log.Progress("Building Soundfont Presets...");
    uint16_t bankNumber = 0;
    uint16_t presetInBank = 0;
    for (const PatchEntry& patch : bank.patches) {
        // From the first drum patch on, every patch stays in bank 1.
        if (bankNumber == 0 && bank.FirstLayer(patch).melodic == 0) {
            bankNumber = 1;
            presetInBank = 0;
        }
        char name[32];
        std::snprintf(name, sizeof name, "PRESET_%03d", soundFont.presetNumber);
        soundFont.AddPreset(name, presetInBank, bankNumber);
        for (const SubpatchEntry& layer : bank.Layers(patch)) {
            AddLayer(soundFont, layer, bank.waves[layer.waveIndex], sampleHeaderOfWave[layer.waveIndex]);
        }
        ++presetInBank;
        ++soundFont.presetNumber;
    }
    soundFont.AddPreset("EOP", static_cast<uint16_t>(bankNumber + 1), 0);
    soundFont.AddPresetBag();
    soundFont.AddPresetGen(kGenInstrument, 0);
    soundFont.AddInstrument("EOI");
    soundFont.AddInstrumentBag();
    soundFont.AddInstrumentGen(kGenSampleId, 0);
}

}  // namespace sound
