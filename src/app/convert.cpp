#include "app/convert.h"

#include "app/assemble.h"
#include "codec/huffman.h"
#include "common/path.h"
#include "gfx/graphics.h"
#include "gfx/reset.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "map/maps.h"
#include "rom/iwad.h"
#include "rom/rom_image.h"
#include "wad/output_wad.h"

// The order is fixed: every stage needs the ROM and the embedded directory;
// the sample data can only be located once the sequence block is parsed; the
// output needs every stage's results, and the CHECKSUM digest covers the
// lumps in the order they are added.
void Convert_Run() {
    Rom_Open();
    Gfx_ConvertSprites();
    Gfx_ConvertGraphics();
    Gfx_ConvertTextures();
    Map_ConvertMaps();
    Wad_AssembleOutput();
}

void Convert_Reset() {
    romPaths = RomPaths{};
    romImage = RomImage{};
    romHeader = RomHeader{};
    Wad_ResetIwad();
    Huff_Reset();
    Map_Reset();
    Gfx_Reset();
    Wad_InitOutput();
}
