#include "sound/soundfont_presets.h"

#include <cmath>
#include <cstdio>

#include "common/log.h"
#include "sound/sample_decoder.h"
#include "sound/sn64_bank.h"
#include "sound/soundfont_builder.h"

namespace {

constexpr double kLog10Of2 = 0.3010299956639812;
constexpr uint16_t kContinuousLoop = 1;

int32_t Truncated(double value) {
    return static_cast<int32_t>(std::trunc(value));
}

uint16_t LowBits(int32_t amount) {
    return static_cast<uint16_t>(amount);
}

void AddZoneGenerators(const SubpatchEntry& layer) {
    const WaveEntry& wave = sn64Bank.waves[layer.waveIndex];
    SoundFont_AddInstrumentGen(kGenKeyRange, static_cast<uint16_t>(layer.keyLow | layer.keyHigh << 8));
    if (layer.volume <= 126) {
        SoundFont_AddInstrumentGen(kGenInitialAttenuation, LowBits(SoundFont_AttenuationAmount(layer.volume)));
    }
    if (layer.pan != 64) {
        SoundFont_AddInstrumentGen(kGenPan, LowBits(SoundFont_PanAmount(layer.pan)));
    }
    if (layer.attackTime >= 2) {
        SoundFont_AddInstrumentGen(kGenAttackVolEnv, LowBits(SoundFont_EnvelopeAmount(layer.attackTime)));
    }
    if (layer.releaseTime >= 2) {
        SoundFont_AddInstrumentGen(kGenReleaseVolEnv, LowBits(SoundFont_EnvelopeAmount(layer.releaseTime)));
    }
    if (wave.loopIndex != -1) {
        SoundFont_AddInstrumentGen(kGenSampleModes, kContinuousLoop);
    }
    SoundFont_AddInstrumentGen(kGenOverridingRootKey, LowBits(SoundFont_RootKeyAmount(layer.rootKey, wave.tuneCents)));
    // The zone names its wave's sample header, which Sound_DecodeWaves made
    // for every wave a layer uses.
    SoundFont_AddInstrumentGen(kGenSampleId, LowBits(decodedWaves.sampleHeader[layer.waveIndex]));
}

// One preset zone and its own single-zone instrument.
void AddLayer(const SubpatchEntry& layer) {
    SoundFont_AddPresetBag();
    SoundFont_AddPresetGen(kGenInstrument, LowBits(soundFont.instrumentNumber));
    char name[32];
    std::snprintf(name, sizeof name, "INST_%03d", soundFont.instrumentNumber);
    SoundFont_AddInstrument(name);
    SoundFont_AddInstrumentBag();
    AddZoneGenerators(layer);
    ++soundFont.instrumentNumber;
}

}  // namespace

int32_t SoundFont_AttenuationAmount(uint8_t volume) {
    return Truncated((((127 - volume) * 45) / 63.5) / 0.1);
}

int32_t SoundFont_PanAmount(uint8_t pan) {
    return Truncated(((pan * 25 - 1600) * 0.03125) / 0.1);
}

int32_t SoundFont_EnvelopeAmount(int16_t milliseconds) {
    return Truncated(std::log10(milliseconds / 1000.0) / kLog10Of2 * 1200);
}

int32_t SoundFont_RootKeyAmount(uint8_t rootKey, int32_t tuneCents) {
    return rootKey - tuneCents / 100;
}

void SoundFont_BuildPresets() {
    Log_Progress("Building Soundfont Presets...");
    uint16_t bank = 0;
    uint16_t presetInBank = 0;
    for (const PatchEntry& patch : sn64Bank.patches) {
        // From the first drum patch on, every patch stays in bank 1.
        if (bank == 0 && Bank_FirstLayer(patch).melodic == 0) {
            bank = 1;
            presetInBank = 0;
        }
        char name[32];
        std::snprintf(name, sizeof name, "PRESET_%03d", soundFont.presetNumber);
        SoundFont_AddPreset(name, presetInBank, bank);
        for (const SubpatchEntry& layer : Bank_Layers(patch)) {
            AddLayer(layer);
        }
        ++presetInBank;
        ++soundFont.presetNumber;
    }
    SoundFont_AddPreset("EOP", static_cast<uint16_t>(bank + 1), 0);
    SoundFont_AddPresetBag();
    SoundFont_AddPresetGen(kGenInstrument, 0);
    SoundFont_AddInstrument("EOI");
    SoundFont_AddInstrumentBag();
    SoundFont_AddInstrumentGen(kGenSampleId, 0);
}
