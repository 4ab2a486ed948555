#pragma once

// Presets and instruments from the bank's patches: one preset per patch,
// melodic patches in bank 0 and, from the first patch whose first layer is a
// drum layer on, every patch in bank 1 (numbered from 0 again); one zone per
// layer, each pointing to its own instrument with a single zone that carries
// the layer's key range, volume, pan, envelope, loop mode, root key and
// sample.

#include <cstdint>
#include <vector>

#include "common/log.h"
#include "sound/sn64_bank.h"
#include "sound/soundfont_builder.h"

namespace sound {

// SoundFont 2.01 generator numbers.
enum GeneratorNumber : uint16_t {
    kGenPan = 17,
    kGenAttackVolEnv = 34,
    kGenReleaseVolEnv = 38,
    kGenInstrument = 41,
    kGenKeyRange = 43,
    kGenInitialAttenuation = 48,
    kGenSampleId = 53,
    kGenSampleModes = 54,
    kGenOverridingRootKey = 58,
};

// Generator amounts: what these formulas give in double precision, each step
// rounded to double (as on x86-64) in the order written, truncated towards
// zero. They are worked out in integers, so that every machine writes the
// same amounts whatever its floating point or C library. The file keeps
// their low 16 bits.
// centibels: ((127 - volume) * 45 / 63.5) / 0.1, for a volume of 126 or less
int32_t AttenuationAmount(uint8_t volume);
// 0.1 % units: ((pan * 25 - 1600) * 0.03125) / 0.1, for a pan other than 64
int32_t PanAmount(uint8_t pan);
// timecents: log10(milliseconds / 1000) / 0.3010299956639812 * 1200, that is
// 1200 * log2(milliseconds / 1000), for 2 ms or more
int32_t EnvelopeAmount(int16_t milliseconds);
// the root key lowered by whole hundreds of cents of tuning
int32_t RootKeyAmount(uint8_t rootKey, int32_t tuneCents);

// Prints "Building Soundfont Presets..." and appends every preset, bag,
// generator and instrument, and the terminal records. A zone's sample is the
// sample header of its wave (`sampleHeaderOfWave`, from DecodeWaves).
void BuildPresets(const Sn64Bank& bank, const std::vector<int32_t>& sampleHeaderOfWave, SoundFontBuilder& soundFont,
                  common::Log& log);

}  // namespace sound
