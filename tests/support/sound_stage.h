#pragma once

// The sound stage inside the test process, on an image that holds only a
// sound block.

#include <cstddef>

#include "app/sound_stage.h"
#include "sound/sound_image.h"
#include "support/bytes.h"

// `lead` zero bytes, the block, then at least `tail` zero bytes, to a
// multiple of 4 (cartridge images are; the tag scans rely on it).
Bytes SoundOnlyImage(const Bytes& block, size_t lead = 64, size_t tail = 64);

inline sound::SoundImage SoundImageOf(const Bytes& block, size_t lead = 64, size_t tail = 64) {
    return sound::SoundImage(SoundOnlyImage(block, lead, tail));
}

// The whole sound stage on such an image.
app::SoundResults RunSoundStageOn(const Bytes& block, size_t lead = 64, size_t tail = 64);
