/*
 * Puts every sound-stage global back to a freshly constructed value, emptying the MIDI sequences
 * and their count.
 */
#include "sound/sound_reset.h"

#include "music/sseq.h"
#include "sound/sample_decoder.h"
#include "sound/sn64_bank.h"
#include "sound/soundfont_builder.h"

void Sound_Reset() {
    sn64Bank = Sn64Bank{};
    sseqBlock = SseqBlock{};
    midiSequences.clear();
    sequenceCount = 0;
    decodedWaves = DecodedWaves{};
    soundFont = SoundFontBuilder{};
}
