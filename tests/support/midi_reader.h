#pragma once

// An independent reader of Standard MIDI Files, for checking the music lumps.

#include <cstdint>
#include <vector>

#include "support/bytes.h"

struct MidiEvent {
    uint32_t delta = 0;
    Bytes bytes;  // the status byte and its data; for a meta event FF, type, length, data
};

struct MidiFile {
    uint16_t format = 0;
    uint16_t division = 0;
    std::vector<std::vector<MidiEvent>> tracks;
};

// Parses the header chunk and every track chunk, event by event. Throws
// std::runtime_error when a length is wrong, a data byte has bit 7 set, a
// status byte is missing (running status), or a track does not end with its
// end-of-track event exactly at its chunk's end.
MidiFile ReadMidi(const Bytes& file);
