#pragma once

// Adds every lump of the output IWAD in its fixed order and writes
// ./MURKEN.WAD.
void Wad_AssembleOutput();

// Starts an empty output IWAD and adds every lump, from "S_START" to
// "ENDOFWAD", with the CHECKSUM digest of the list.
void Wad_AddOutputLumps();
