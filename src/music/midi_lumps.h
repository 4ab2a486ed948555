#pragma once

// Each converted sequence becomes one output lump holding a Standard MIDI
// File: the 14-byte header chunk, then each track as "MTrk", its 32-bit
// big-endian length and its events. The lumps stand between "DS_START" and
// "DS_END" in sequence order, named by sequence index: 0 "NOSOUND", then the
// sound effects (SND...), then the music (MUS...).

#include <array>
#include <cstdint>
#include <vector>

#include "music/sseq.h"

namespace music {

extern const std::array<const char*, kMaxSequences> kMusicLumpNames;

// The sequence as a Standard MIDI File.
std::vector<uint8_t> MidiFile(const MidiSequence& sequence);

}  // namespace music
