#pragma once

// Time spent inside libpng, and in the zlib calls libpng makes, measured
// without touching the encoder: the benchmark executable is linked with the
// linker's --wrap option for every libpng entry point the encoder calls, so
// each call reaches a __wrap_ function that times the real one. libpng's own
// calls to zlib and the encoder's write callback happen inside those calls.

// Seconds inside libpng since the last reset.
double Libpng_Seconds();
// Calls into libpng since the last reset.
long Libpng_Calls();
void Libpng_ResetTimer();
