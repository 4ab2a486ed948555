#pragma once

// A game image loaded once per fuzzing process, whose lumps a fuzz target
// replaces with its input before running a stage. Rebuilding and reopening
// an 8 MiB image for every input would be far slower.

#include <string>

#include "support/game_builder.h"

class FuzzGame {
public:
    explicit FuzzGame(const fixture::GameContent& game);

    // Points the embedded directory entry `name` at `stored` (copied into a
    // free area of the image) with this plain size and compression flag, and
    // rereads the directory. Tables of earlier runs are cleared.
    void ReplaceLump(const std::string& name, const Bytes& stored, int32_t size, bool compressed);

    // Makes the project's root the working directory, so that the output
    // assembly finds the Content files; returns 0.
    static int EnterContentDirectory();

private:
    Bytes directory_;  // the embedded directory as built, restored before each replacement
};

// A minimal game with one image of every kind: a 4-bit sprite, an 8-bit
// sprite with a palette lump, textures; kFuzzImageLumps names the lumps the
// graphics fuzz target replaces, the graphic screens and skies among them.
fixture::GameContent FuzzImageGame();
inline const std::string kFuzzImageLumps[] = {"TROOA1", "IMPBA1", "PALIMPB", "WALL1", "SLIMEA",
                                              "TITLE",  "FIRE",   "CLOUD",   "SFONT"};
