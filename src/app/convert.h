#pragma once

// The whole conversion: every stage once, in a fixed order, then the output
// IWAD and last the SoundFont bank.
void Convert_Run();

// The sound stage: the SN64 bank, the SSEQ sequences to MIDI tracks, the
// VADPCM samples and the SoundFont's presets, instruments and sizes.
void Convert_SoundStage();

// Every conversion stage after Rom_Open, in order: the sound stage, sprites,
// graphics, textures and maps. Each leaves its results in its own tables.
void Convert_Stages();

// Returns every program-wide table to its state at program start, so that one
// process can convert several images (the tests and fuzz targets do).
void Convert_Reset();
