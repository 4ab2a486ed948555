#pragma once

// Each converted sequence becomes one output lump holding a Standard MIDI
// File: the 14-byte header chunk, then each track as "MTrk", its 32-bit
// big-endian length and its events. The lumps stand between "DS_START" and
// "DS_END" in sequence order, named by sequence index: 0 "NOSOUND", then the
// sound effects (SND...), then the music (MUS...).

#include <cstdint>
#include <string_view>
#include <vector>

#include "music/sseq.h"

namespace music {

// The name of sequence `index`'s lump (below kMaxSequences).
std::string_view MusicLumpName(size_t index);

// The sequence as a Standard MIDI File.
std::vector<uint8_t> MidiFile(const MidiSequence& sequence);

}  // namespace music
