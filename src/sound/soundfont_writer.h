#pragma once

// Writes the finished SoundFont bank as "%s/ROVAROD.SF2" in the output
// directory, mode 0400, and releases the builder's records. RIFF form
// "sfbk", little-endian, N the pool length and D the "pdta" list size:
//   0   "RIFF", 64 + (N + 12) + D, "sfbk"
//   12  "LIST" 36 "INFO": "ifil" 4 (2, 1), "INAM" 12 "ROVAROD.SF2\0"
//   56  "LIST" N + 12 "sdta": "smpl" N, the pool
//   76 + N  "LIST" D "pdta": phdr, pbag, pmod, pgen, inst, ibag, imod, igen,
//       shdr, each its tag, its size and its records
void SoundFont_WriteFile();
