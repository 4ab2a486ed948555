#pragma once

// The SSEQ block: the game's music and sound effects as sequences of tracks
// of events that play the SN64 bank's patches. Found by its tag (the last
// "SSEQ" at a 4-aligned position). Big-endian, offsets from the tag, Q:
//
//   header (32 bytes): 0 "SSEQ", 4 32-bit (first byte 0), 12 sequenceCount
//     (signed), 24 tableSize (the data area starts at Q + 32 + tableSize)
//   sequence table at Q + 32, 16 bytes a record: 0 trackCount,
//     4 sequenceSize (signed), 8 sequenceOffset
//   sequence data: sequence 0 at the start of the data area, each next one
//     sequenceSize bytes after the one before; a sequence's tracks lie back
//     to back, each a header and its event bytes
//   track header (20 bytes, 24 with hasExtra): 0 flags (bit 8 set on every
//     track of a sequence of two or more), 2 patchNumber, 6 initialVolume,
//     7 initialPan, 10 tempo (beats per minute, first track only),
//     12 division (ticks per quarter note), 14 hasExtra, 18 eventLength,
//     20 extra (32-bit, when hasExtra is non-zero)
//
// Each sequence becomes a Standard MIDI File held in memory: track j plays
// on MIDI channel j, or j + 1 from track 9 on (channel 9, the General MIDI
// drum channel, is never used), so a sequence holds at most 15 tracks.

#include <array>
#include <cstdint>
#include <vector>

#include "common/log.h"
#include "sound/sn64_bank.h"
#include "sound/sound_image.h"

namespace music {

constexpr int kMaxSequences = 117;  // one music lump name each
constexpr int kMaxTracks = 15;
constexpr int kTrackBufferSize = 0x8000;

// One converted track: its MIDI event bytes, the end-of-track event included.
struct MidiTrack {
    std::vector<uint8_t> data;
};

struct MidiSequence {
    // "MThd", header length 6, format 1, track count, division (the last
    // track's; 0 without tracks), already big-endian as the file holds them.
    std::array<uint8_t, 14> header{};
    // The whole file: 14 + for each track 8 + its length.
    int32_t totalSize = 0;
    std::vector<MidiTrack> tracks;
};

// What the sample locator needs from the converted block header and the
// last sequence record. A block without sequence records leaves the last
// record's size and offset at 0: the sample data is then placed as if the
// block held one empty sequence.
struct SequenceBlock {
    int64_t start = 0;  // Q, within the image
    uint32_t tableSize = 0;
    int32_t lastSequenceSize = 0;
    uint32_t lastSequenceOffset = 0;

    // The block's length as the sample data's place counts it: 32 + (the
    // last sequence's size + tableSize + its offset, rounded up to 16), in
    // 32-bit unsigned arithmetic.
    uint32_t Span() const;
};

struct Sequences {
    SequenceBlock block;
    std::vector<MidiSequence> sequences;  // in block order, at most 117
};

// Finds the block, converts its header, records and track headers to host
// order where they lie in the sound stage's image, and converts every track
// to MIDI events; prints "Processing SSEQ Tracks..." and one line per
// sequence. Fails for a missing tag, more than 117 sequences, more than 15
// tracks, a track header or event bytes outside the image, a track that runs
// off its own event bytes without an end event or overflows the track
// buffer, a patch number the bank does not have, and a tempo of 0 on a
// sequence's first track.
Sequences ConvertSequences(sound::SoundImage& image, const sound::Sn64Bank& bank, common::Log& log);

}  // namespace music
