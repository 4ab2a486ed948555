#pragma once

// The SN64 sound bank: the game's instruments. It lies somewhere in the ROM
// image, found by its tag (the last "SN64" at a 4-aligned position). All
// multi-byte fields are big-endian except `numSubpatches`. Offsets from the
// first byte of the tag, the bank start B:
//
//   header (56 bytes): 0 "SN64", 4 32-bit (first byte 0), 12 32-bit,
//     24 bodySize (the bank ends bodySize + 56 bytes after B), 32 32-bit,
//     36 patchCount, 38 patchSize, 40 subpatchCount, 42 subpatchSize,
//     44 waveCount (also the number of predictor books), 46 waveSize
//   patches       at 56:               patchCount x 4 bytes
//   subpatches    at 60 + P:           subpatchCount x 20 bytes
//   waves         at 64 + P + S:       waveCount x 24 bytes
//   loop table    at 64 + P + S + W:   8-byte header, loopCount at 4
//   loops         at loop table + 8:   loopCount x 48 bytes
//   books         at loop table + 8 + (2 x loopCount + 2) x loopCount:
//                                      waveCount x 264 bytes
// with P, S, W the counts times the stored record sizes. The records
// themselves are always 4, 20 and 24 bytes long. The book position matches
// the end of the loop records only for 23 loops; for fewer, books and loops
// share bytes, which the game's own bank never does.
//
// ParseBank converts the fields it names to host order where they lie in the
// sound stage's image (once each) and keeps their values in the tables
// below, checked against each other, for the rest of the sound stage.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/log.h"
#include "sound/sound_image.h"

namespace sound {

// One instrument program: `numSubpatches` consecutive layers from `firstSubpatch`.
struct PatchEntry {
    uint16_t numSubpatches = 0;  // stored little-endian
    uint16_t firstSubpatch = 0;
};

// One key-range layer of a patch (20 bytes):
//   1 volume (127 full), 2 pan (64 centre), 3 melodic (0 for a drum layer),
//   4 rootKey, 6 keyLow, 7 keyHigh, 9 bendRange (semitones),
//   10 waveIndex, 12 attackTime (signed ms), 16 releaseTime (signed ms)
struct SubpatchEntry {
    uint8_t volume = 0;
    uint8_t pan = 0;
    uint8_t melodic = 0;
    uint8_t rootKey = 0;
    uint8_t keyLow = 0;
    uint8_t keyHigh = 0;
    uint8_t bendRange = 0;
    uint16_t waveIndex = 0;
    int16_t attackTime = 0;
    int16_t releaseTime = 0;
};

// One VADPCM sample (24 bytes): 0 dataOffset (from the sample data's start),
// 4 dataLength, 12 tuneCents (signed), 16 loopIndex (-1: no loop),
// 20 waveNumber (replaced by the record's own index).
struct WaveEntry {
    uint32_t dataOffset = 0;
    uint32_t dataLength = 0;
    int32_t tuneCents = 0;
    int32_t loopIndex = -1;
    uint32_t waveNumber = 0;
};

// One loop (48 bytes): 0 loopStart, 4 loopEnd, in sample frames from the
// wave's first sample.
struct LoopEntry {
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
};

// Book k belongs to wave k (264 bytes): two unused words, then 8 predictors
// of two rows of 8 signed 16-bit coefficients each.
constexpr int kPredictorCount = 8;
constexpr int kPredictorOrder = 16;
using PredictorBook = std::array<int16_t, kPredictorCount * kPredictorOrder>;

struct Sn64Bank {
    int64_t start = 0;  // B, within the ROM image
    std::vector<PatchEntry> patches;
    std::vector<SubpatchEntry> subpatches;
    // The 20 bytes right after the subpatch table, read as a subpatch where
    // they lie (after the tables' conversion): the first layer of a patch
    // without layers whose firstSubpatch is the subpatch count. Empty when
    // they are outside the image.
    std::optional<SubpatchEntry> recordAfterSubpatches;
    std::vector<WaveEntry> waves;
    std::vector<LoopEntry> loops;
    std::vector<PredictorBook> books;
    // The 8 bytes where loop record 0 lies (what the terminal sample header
    // reads even when there is no loop); zero when they are outside the image.
    LoopEntry loopRecordZero;
    // The first patch whose first layer is a drum layer; 0 when there is none.
    int32_t firstDrumPatch = 0;
    // bodySize + 56 rounded up to a multiple of 16.
    uint32_t bankSpan = 0;

    // The layers of a patch, and its first layer (which exists even for a
    // patch without layers, and decides whether the patch is a drum kit):
    // the record at firstSubpatch, for a patch without layers possibly the
    // one right after the subpatch table.
    std::span<const SubpatchEntry> Layers(const PatchEntry& patch) const;
    const SubpatchEntry& FirstLayer(const PatchEntry& patch) const;

    // Which waves the patches use: the wave of each of every patch's layers,
    // and of the first layer of a patch without layers when it names a wave
    // of the bank; indexed by wave.
    std::vector<bool> UsedWaves() const;

    // The loop record a wave's loopIndex names, null for -1. Record 0 is
    // read where it lies (loopRecordZero), for the terminal sample header as
    // well.
    const LoopEntry* LoopRecord(int32_t loopIndex) const;
};

// Finds, converts and checks the bank; prints "Processing SN64 Banks...".
// Fails for a missing tag, tables outside the image, and patch, subpatch,
// wave or loop indices that name no record.
Sn64Bank ParseBank(SoundImage& image, common::Log& log);

}  // namespace sound
