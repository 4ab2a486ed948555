#pragma once

// The finished SoundFont bank as a file. RIFF form "sfbk", little-endian, N
// the pool length and D the "pdta" list size:
//   0   "RIFF", 64 + (N + 12) + D, "sfbk"
//   12  "LIST" 36 "INFO": "ifil" 4 (2, 1), "INAM" 12 "ROVAROD.SF2\0"
//   56  "LIST" N + 12 "sdta": "smpl" N, the pool
//   76 + N  "LIST" D "pdta": phdr, pbag, pmod, pgen, inst, ibag, imod, igen,
//       shdr, each its tag, its size and its records

#include "common/output_sink.h"
#include "sound/soundfont_builder.h"

namespace sound {

// Hands the whole file to `sink` and completes it, every size worked out
// from the records; the pool is handed over whole.
void WriteSoundFont(SoundFontBuilder soundFont, common::OutputSink& sink);

}  // namespace sound
