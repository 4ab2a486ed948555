#pragma once

// Adds every lump of the output IWAD in its fixed order and writes
// ./MURKEN.WAD.
void Wad_AssembleOutput();
