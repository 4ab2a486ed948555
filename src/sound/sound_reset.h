#pragma once

// Returns the sound stage's program-wide state (bank, sequences and their
// MIDI tracks, decoded waves, SoundFont builder) to its state at program start.
void Sound_Reset();
