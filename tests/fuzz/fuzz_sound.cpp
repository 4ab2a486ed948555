// The sound stage on an image holding the input as its sound block: the SN64
// bank, the SSEQ sequences and the VADPCM sample data behind them.

#include "app/convert.h"
#include "common/fatal.h"
#include "support/bytes.h"
#include "support/sound_stage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes block(data, data + size);
    try {
        LoadSoundImage(block);
        Convert_SoundStage();
    } catch (const FatalError&) {
    }
    return 0;
}
