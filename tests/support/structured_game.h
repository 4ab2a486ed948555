#pragma once

// A game image of realistic size and content, for the conversion benchmark
// and the output identity test: sprites (4-bit and 8-bit, some sharing
// palette lumps, LZ-packed), textures (Huffman-packed, SLIMEA and SLIMEB
// among them), every graphic screen, sky and HUD sprite of the tables, 33
// maps full of side and sector records that refer to the textures, sound
// effects and music, and VADPCM waves. Pictures have structure (shapes,
// gradients, light noise) as drawn images do, so the packers and the PNG
// encoder meet realistic data. Everything derives from fixed seeds: the same
// scale always gives the same bytes.

#include <cstddef>

#include "support/bytes.h"
#include "support/game_builder.h"

namespace fixture {

struct GameScale {
    int sprites;         // normal sprites, RECTO0 and the three keys included
    int spritePalettes;  // palette lumps, at most 24
    int textures;        // SLIMEA and SLIMEB included
    size_t mapBytesMin;  // each map's plain size lies between these
    size_t mapBytesMax;
    int screenWidth;     // the graphic screens (CLOUD and FIRE are 64 x 64)
    int screenHeight;
    int sequences;       // at most 117
    int waves;
    size_t sampleBytes;  // VADPCM data of all waves together, roughly
};

// About the real game's counts: 1000 sprites, 500 textures, maps of 50 to
// 200 KB, 117 sequences, 150 waves with 1.5 MB of VADPCM data.
GameScale FullScale();
// Half of every count and size that the tables do not fix.
GameScale HalfScale();
// A few percent of the full image: quick to build and convert in a test.
GameScale SmallScale();

// A 'J' revision 0 image: its tables hold every graphic and HUD sprite.
GameContent StructuredGame(const GameScale& scale);
// The 8 MiB image, its sound block placed at the end.
Bytes StructuredImage(const GameScale& scale);

}  // namespace fixture
