/*
 * Builds a zero-filled image around a bare sound block and runs the sound stage on it, collecting
 * its log messages and then dropping them.
 */
#include "support/sound_stage.h"

#include <algorithm>

#include "common/log.h"

Bytes SoundOnlyImage(const Bytes& block, size_t lead, size_t tail) {
    // Rounds up to a multiple of 4: 64 + 10 + 64 = 138 becomes 140.
    Bytes image((lead + block.size() + tail + 3) & ~size_t{3});
    std::copy(block.begin(), block.end(), image.begin() + static_cast<std::ptrdiff_t>(lead));
    return image;
}

app::SoundResults RunSoundStageOn(const Bytes& block, size_t lead, size_t tail) {
    common::CollectingLog messages;
    return app::RunSoundStage(SoundOnlyImage(block, lead, tail), messages.log());
}
