#pragma once

// The whole conversion: every stage once, in a fixed order, then the output
// IWAD and last the SoundFont bank.
void Convert_Run();

// Returns every program-wide table to its state at program start, so that one
// process can convert several images (the tests and fuzz targets do).
void Convert_Reset();
