#pragma once

// Builds the sound block of a synthetic cartridge image: the SN64 bank, the
// SSEQ sequence block right behind it (at the bank's length rounded up to 16
// bytes) and the VADPCM sample data behind that (at the sequence block's
// length rounded up to 16), the way the game lays them out. Written from the
// format, independently of the converter, with its own VADPCM encoder.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "support/bytes.h"

namespace fixture {

struct BankPatch {
    uint16_t numSubpatches = 0;  // stored little-endian, as the bank does
    uint16_t firstSubpatch = 0;
};

struct BankSubpatch {
    uint8_t volume = 127;
    uint8_t pan = 64;
    uint8_t melodic = 1;
    uint8_t rootKey = 60;
    uint8_t keyLow = 0;
    uint8_t keyHigh = 127;
    uint8_t bendRange = 2;
    uint16_t waveIndex = 0;
    int16_t attackTime = 0;
    int16_t releaseTime = 0;
};

// 8 predictors of two rows of 8 coefficients (1/2048 units).
using VadpcmBook = std::array<int16_t, 128>;

struct BankWave {
    Bytes frames;  // the VADPCM data; dataLength is its length
    VadpcmBook book{};
    int32_t tuneCents = 0;
    int32_t loopIndex = -1;
    // Where the frames lie from the start of the sample data; by default
    // right after the previous wave's.
    std::optional<uint32_t> dataOffset;
};

struct BankLoop {
    uint32_t start = 0;
    uint32_t end = 0;
};

struct SoundBank {
    std::vector<BankPatch> patches;
    std::vector<BankSubpatch> subpatches;
    std::vector<BankWave> waves;
    // The predictor books lie (2n + 2) x n + 8 bytes past the loop table,
    // which is where the 48-byte loop records end for n = 0 and n = 23, past
    // them for more; counts of 1 to 22 are refused, as the books would share
    // bytes with the loops.
    std::vector<BankLoop> loops;
};

struct SequenceTrack {
    uint16_t flags = 0x0100;
    uint16_t patchNumber = 0;
    uint8_t volume = 100;
    uint8_t pan = 64;
    uint16_t tempo = 120;
    uint16_t division = 96;
    std::optional<uint32_t> extra;  // written, with hasExtra set, when present
    Bytes events;
};

struct Sequence {
    std::vector<SequenceTrack> tracks;
};

// Where the parts of a built block lie, from its first byte.
struct SoundLayout {
    uint32_t subpatches = 0;
    uint32_t waves = 0;
    uint32_t loopTable = 0;
    uint32_t books = 0;
    uint32_t sequenceBlock = 0;
    uint32_t sequenceData = 0;  // the first track of sequence 0
    uint32_t sampleData = 0;
    std::vector<uint32_t> waveData;  // each wave's frames
};

struct BuiltSound {
    Bytes bytes;
    SoundLayout layout;
};

struct SoundBlock {
    SoundBank bank;
    std::vector<Sequence> sequences;

    BuiltSound Build() const;
};

// A small valid block: melodic patches with one and two layers, a drum kit
// and a melodic patch after it; waves with and without loops, one used only
// by a later layer and one used by no patch; 23 loop records; a silent
// sequence, a sound effect, and a three-track piece of music.
SoundBlock DefaultSoundBlock();

// The default block with other patches, each with its own layers (a patch
// without layers still gets a first subpatch, as every patch has one);
// every track plays patch 0.
SoundBlock DefaultBlockWithPatches(const std::vector<std::vector<BankSubpatch>>& patches);

// Book with an order-two predictor y = c1 y[-1] + c2 y[-2] as predictor 0
// and an all-zero predictor 1 (plain scaled codes).
VadpcmBook OrderTwoBook(double c1, double c2);

// Encodes 16-bit samples (padded with zeros to a multiple of 16) into
// VADPCM frames, choosing per frame the predictor and scale that give the
// smallest error.
Bytes VadpcmEncode(std::span<const int16_t> samples, const VadpcmBook& book);

// A sine wave of `count` samples, `period` samples long, of `amplitude`.
std::vector<int16_t> SineWave(size_t count, double period, double amplitude);

// Event bytes of a track: each event is a delta time (written as a MIDI
// variable-length number) followed by the code and its parameters.
class EventStream {
public:
    EventStream& Event(uint32_t delta, std::initializer_list<uint8_t> codeAndParameters);
    Bytes bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Event codes of the sequence block.
namespace sseq {
inline constexpr uint8_t kCueTwo = 2, kProgram = 7, kBend = 9, kCueEleven = 11, kVolume = 12, kPan = 13,
                         kSustain = 14, kCueFifteen = 15, kNoteOn = 17, kNoteOff = 18, kMarker32 = 32,
                         kEnd = 34, kMarker35 = 35;
}

}  // namespace fixture
