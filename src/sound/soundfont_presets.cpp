#include "sound/soundfont_presets.h"

#include <bit>
#include <cstdio>

namespace sound {

namespace {

constexpr uint16_t kContinuousLoop = 1;

// Fixed point with 31 fractional bits.
constexpr int kFractionBits = 31;
constexpr int64_t kFixedOne = int64_t{1} << kFractionBits;

// log2(value) for a value of 1 or more, in fixed point: the whole part is
// the position of the highest set bit; the fraction follows bit by bit from
// the mantissa m in [1, 2), squared once per bit (log2(m^2) = 2 log2(m)) and
// halved whenever the square reaches 2, which makes that bit a 1. The
// squares drop their bits beyond the 31st, which leaves the result short of
// the true logarithm by less than 2^-30 (at most 1.53 units of 2^-31 below
// 2^15).
int64_t FixedLog2(uint32_t value) {
    const int whole = std::bit_width(value) - 1;
    uint64_t mantissa = uint64_t{value} << (kFractionBits - whole);  // below 2^32, so its square fits
    int64_t log = whole;
    for (int bit = 0; bit < kFractionBits; ++bit) {
        mantissa = mantissa * mantissa >> kFractionBits;
        log <<= 1;
        if (mantissa >= 2 * uint64_t{kFixedOne}) {
            mantissa >>= 1;
            log |= 1;
        }
    }
    return log;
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

// One preset zone and its own single-zone instrument, numbered as the
// instruments before it count.
void AddLayer(SoundFontBuilder& soundFont, const SubpatchEntry& layer, const WaveEntry& wave, int32_t sampleHeader) {
    const auto instrument = static_cast<int32_t>(soundFont.instruments().size());
    soundFont.AddPresetBag();
    soundFont.AddPresetGen(kGenInstrument, LowBits(instrument));
    char name[32];
    std::snprintf(name, sizeof name, "INST_%03d", instrument);
    soundFont.AddInstrument(name);
    soundFont.AddInstrumentBag();
    AddZoneGenerators(soundFont, layer, wave, sampleHeader);
}

}  // namespace

// Each amount is the exact value of its formula truncated towards zero (as
// integer division truncates), which is what double arithmetic gives: an
// exact value that is not a whole number lies farther from one than the
// double's rounding errors reach, and a whole one the double lands on. That
// the double nearest 0.1 is 0.1 * (1 + 2^-54) matters for the latter: a
// whole number of tenths divided by it falls short by less than half a unit
// in the last place, and rounds back to the whole number.

// (127 - volume) * 900 / 127: whole only for volumes 0, 127 and 254, and at
// least 1/127 from a whole number otherwise.
int32_t AttenuationAmount(uint8_t volume) {
    return (127 - volume) * 900 / 127;
}

// (pan * 25 - 1600) * 5 / 16: whole for multiples of 16, and at least 1/16
// from a whole number otherwise.
int32_t PanAmount(uint8_t pan) {
    return (pan * 25 - 1600) * 5 / 16;
}

// 1200 * (log2(milliseconds) - log2(1000)), whole only for the times
// 125 * 2^k ms: they share their mantissa with 1000 = 125 * 8, so their
// fixed-point logarithms differ by exactly k - 3 too. Any other time from 1
// to 32767 ms lies at least 3.4e-5 timecents from a whole amount (18053 ms
// comes nearest), while both logarithms are short by less than 2^-30, which
// moves the amount by less than 1.2e-6.
int32_t EnvelopeAmount(int16_t milliseconds) {
    const int64_t timecents = 1200 * (FixedLog2(static_cast<uint32_t>(milliseconds)) - FixedLog2(1000));
    return static_cast<int32_t>(timecents / kFixedOne);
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
        // Presets are numbered as the presets before them count.
        char name[32];
        std::snprintf(name, sizeof name, "PRESET_%03zu", soundFont.presets().size());
        soundFont.AddPreset(name, presetInBank, bankNumber);
        for (const SubpatchEntry& layer : bank.Layers(patch)) {
            AddLayer(soundFont, layer, bank.waves[layer.waveIndex], sampleHeaderOfWave[layer.waveIndex]);
        }
        ++presetInBank;
    }
    soundFont.AddPreset("EOP", static_cast<uint16_t>(bankNumber + 1), 0);
    soundFont.AddPresetBag();
    soundFont.AddPresetGen(kGenInstrument, 0);
    soundFont.AddInstrument("EOI");
    soundFont.AddInstrumentBag();
    soundFont.AddInstrumentGen(kGenSampleId, 0);
}

}  // namespace sound
