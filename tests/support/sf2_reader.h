#pragma once

// An independent reader of SoundFont 2 files, for checking ROVAROD.SF2.

#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"

struct Sf2Preset {
    std::string name;
    uint16_t preset = 0;
    uint16_t bank = 0;
    uint16_t bagIndex = 0;
    uint32_t library = 0;
    uint32_t genre = 0;
    uint32_t morphology = 0;
};

struct Sf2Bag {
    uint16_t generatorIndex = 0;
    uint16_t modulatorIndex = 0;
};

struct Sf2Generator {
    uint16_t number = 0;
    uint16_t amount = 0;
    int16_t signedAmount() const { return static_cast<int16_t>(amount); }
    bool operator==(const Sf2Generator&) const = default;
};

struct Sf2Instrument {
    std::string name;
    uint16_t bagIndex = 0;
};

struct Sf2Sample {
    std::string name;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t sampleRate = 0;
    uint8_t pitchKey = 0;
    int8_t pitchCorrection = 0;
    uint16_t link = 0;
    uint16_t type = 0;
};

struct Sf2File {
    uint16_t versionMajor = 0;
    uint16_t versionMinor = 0;
    Bytes bankName;            // the INAM chunk's bytes
    std::vector<int16_t> pool;  // the smpl chunk
    std::vector<std::string> pdtaOrder;
    std::vector<Sf2Preset> presets;
    std::vector<Sf2Bag> presetBags;
    std::vector<Bytes> presetModulators;  // 10 bytes each
    std::vector<Sf2Generator> presetGenerators;
    std::vector<Sf2Instrument> instruments;
    std::vector<Sf2Bag> instrumentBags;
    std::vector<Bytes> instrumentModulators;
    std::vector<Sf2Generator> instrumentGenerators;
    std::vector<Sf2Sample> samples;

    // The generators of instrument zone `instrument` (its single bag).
    std::vector<Sf2Generator> ZoneOf(size_t instrument) const;
};

// Walks the RIFF form: "RIFF" size "sfbk", the INFO list (ifil, INAM), the
// sdta list (smpl) and the pdta list with its nine sub-chunks; checks every
// chunk and list size against its contents and the file length, and every
// record list's size against its record size. Throws std::runtime_error.
Sf2File ReadSf2(const Bytes& file);
