#pragma once

// Runs the sound stage inside the test process on an image that holds only
// a sound block.

#include <cstddef>

#include "support/bytes.h"

// Resets every program-wide table and makes the ROM image `lead` zero bytes,
// the block, then at least `tail` zero bytes, to a multiple of 4.
void LoadSoundImage(const Bytes& block, size_t lead = 64, size_t tail = 64);
