// The sound stage on an image holding the input as its sound block: the SN64
// bank, the SSEQ sequences and the VADPCM sample data behind them.

#include <cstdint>

#include "common/error.h"
#include "support/bytes.h"
#include "support/sound_stage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        RunSoundStageOn(Bytes(data, data + size));
    } catch (const common::Error&) {
    }
    return 0;
}
