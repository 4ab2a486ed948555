#include "app/convert.h"

#include "app/assemble.h"
#include "codec/huffman.h"
#include "common/log.h"
#include "common/path.h"
#include "gfx/graphics.h"
#include "gfx/reset.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "map/maps.h"
#include "music/sseq.h"
#include "rom/iwad.h"
#include "rom/rom_image.h"
#include "sound/sample_decoder.h"
#include "sound/sn64_bank.h"
#include "sound/sound_reset.h"
#include "sound/soundfont_builder.h"
#include "sound/soundfont_presets.h"
#include "sound/soundfont_writer.h"
#include "wad/output_wad.h"

// The order is fixed: every stage needs the ROM and the embedded directory;
// the sample data can only be located once the sequence block is parsed; the
// output needs every stage's results, and the CHECKSUM digest covers the
// lumps in the order they are added.
void Convert_Run() {
    Rom_Open();
    Convert_Stages();
    Wad_AssembleOutput();
    Log_Progress("Writing Soundfont File...");
    SoundFont_WriteFile();
}

void Convert_SoundStage() {
    Sound_ProcessSN64();
    Sound_ProcessSSEQ();
    Sound_LocateSamples();
    SoundFont_Init();
    Sound_DecodeWaves();
    SoundFont_SetModulators();
    SoundFont_BuildPresets();
    SoundFont_FinishSizes();
}

void Convert_Stages() {
    Convert_SoundStage();
    Sound_ReleaseWavImages();
    Gfx_ConvertSprites();
    Gfx_ConvertGraphics();
    Gfx_ConvertTextures();
    Map_ConvertMaps();
}

void Convert_Reset() {
    romPaths = RomPaths{};
    romImage = RomImage{};
    romHeader = RomHeader{};
    Wad_ResetIwad();
    Huff_Reset();
    Map_Reset();
    Gfx_Reset();
    Sound_Reset();
    Wad_InitOutput();
}
