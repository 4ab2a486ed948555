#pragma once

// A game image built once per fuzzing process, in which a fuzz target
// replaces one lump with its input before running a stage. The image is cut
// short after the embedded IWAD's directory, where the input is appended,
// and identified by a table that accepts exactly that image: copying a whole
// 8 MiB cartridge for every input would be far slower.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/conversion.h"
#include "rom/cartridge_table.h"
#include "support/game_builder.h"
#include "support/in_process.h"

class FuzzGame {
public:
    explicit FuzzGame(const fixture::GameContent& game);
    FuzzGame(const FuzzGame&) = delete;
    FuzzGame& operator=(const FuzzGame&) = delete;

    // The game with directory entry `name` pointing at `stored` (appended to
    // the image) with this plain size and compression flag.
    LoadedGame WithLump(const std::string& name, const Bytes& stored, int32_t size, bool compressed) const;

private:
    Bytes image_;
    std::vector<std::string> names_;  // the embedded directory's names, in order
    uint32_t iwad_ = 0;               // where the embedded IWAD starts in the image
    uint32_t directory_ = 0;          // where its directory starts
    size_t scratch_ = 0;              // where the input goes: the image's end
};

// A minimal game with one image of every kind: a 4-bit sprite, an 8-bit
// sprite with a palette lump, textures; kFuzzImageLumps names the lumps the
// graphics fuzz target replaces, the graphic screens and skies among them.
fixture::GameContent FuzzImageGame();
inline const std::string kFuzzImageLumps[] = {"TROOA1", "IMPBA1", "PALIMPB", "WALL1", "SLIMEA",
                                              "TITLE",  "FIRE",   "CLOUD",   "SFONT"};

// The whole conversion the conversion targets run, of an 8 MiB fixture image
// made from their input: a fixture identity (one byte), the length of the
// embedded IWAD (four bytes, big-endian), the IWAD placed at the identity's
// offset, and the sound block placed after it. Its number of jobs is the
// caller's to set.
app::ConversionInput FuzzConversion(const uint8_t* data, size_t size);
