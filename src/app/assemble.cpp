#include "app/assemble.h"

#include <cstdio>
#include <string>

#include "common/file.h"
#include "common/log.h"
#include "common/path.h"
#include "gfx/graphics.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"
#include "map/maps.h"
#include "music/midi_lumps.h"
#include "music/sseq.h"
#include "rom/md5.h"
#include "wad/output_wad.h"

namespace {

void AddMarker(const char* name) {
    Wad_AddLump(name, 0, nullptr);
}

// Content files are added unchanged, under their names without extension.
void AddContentFile(const char* fileName) {
    const std::string path = std::string("Content/") + fileName;
    MemBlock file = File_Read(path);
    std::string lumpName = fileName;
    Path_StripExtension(lumpName);
    Wad_AddLumpBlock(lumpName, std::move(file));
}

// The output takes the rewritten maps over: nothing reads them afterwards.
void AddMaps() {
    for (int i = 0; i < kMapCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "MAP%02d", i + 1);
        ConvertedMap& map = convertedMaps[static_cast<size_t>(i)];
        Wad_AddLumpBlock(name, std::move(map.bytes));
    }
}

}  // namespace

void Wad_AssembleOutput() {
    Wad_AddOutputLumps();
    Log_Progress("Writing IWAD File...");
    const std::string path = romPaths.outputDirectory + "/MURKEN.WAD";
    Wad_WriteFile(path);
    Log_Printf("Sucessfully created %s", path.c_str());
}

void Wad_AddOutputLumps() {
    Wad_InitOutput();
    Md5_Init(checksumContext);

    AddMarker("S_START");
    for (const SpriteRecord& sprite : Gfx_NormalSprites()) {
        Gfx_AddSprite(sprite);
    }
    AddMarker("S_END");
    for (const SpritePalette& palette : Gfx_SpritePalettes()) {
        Gfx_AddPaletteLump(palette);
    }
    AddContentFile("PALPLAY3.ACT");
    AddMarker("T_START");
    for (const TextureRecord& texture : Gfx_Textures()) {
        Gfx_AddTexture(texture);
    }
    AddMarker("T_END");
    AddMarker("G_START");
    for (const GraphicRecord& graphic : Gfx_Graphics()) {
        if (graphic.pixels) {
            Gfx_AddGraphic(graphic);
        }
    }
    for (const SpriteRecord& sprite : Gfx_HudSprites()) {
        Gfx_AddHudSprite(sprite);
    }
    for (const char* picture : {"FANCRED.PNG", "CRSHAIRS.PNG", "BUTTONS.PNG", "CONFONT.PNG", "CURSOR.PNG"}) {
        AddContentFile(picture);
    }
    AddMarker("G_END");
    AddMarker("DS_START");
    for (int32_t sequence = 0; sequence < sequenceCount; ++sequence) {
        Music_AddSequenceLump(midiSequences[static_cast<size_t>(sequence)], sequence);
    }
    AddMarker("DS_END");
    AddMaps();
    for (const char* definitions : {"MAPINFO.TXT", "ANIMDEFS.TXT", "SKYDEFS.TXT"}) {
        AddContentFile(definitions);
    }
    const Md5Digest checksum = Md5_Final(checksumContext);
    Wad_AddLump("CHECKSUM", static_cast<int32_t>(checksum.size()), checksum.data());
    AddMarker("ENDOFWAD");
}
