#include "fuzz/load_game.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <stdexcept>

#include "app/convert.h"
#include "gfx/reset.h"
#include "map/maps.h"
#include "rom/iwad.h"
#include "support/gfx_builder.h"
#include "rom/rom_image.h"
#include "wad/output_wad.h"

namespace {

// Free bytes of the image, after the sound block, that receive the input.
constexpr uint32_t kScratchOffset = 0x600000;
constexpr size_t kScratchSize = 0x200000;

}  // namespace

FuzzGame::FuzzGame(const fixture::GameContent& game) {
    Convert_Reset();
    const Bytes image = game.Build().image;
    MemBlock block = Mem_Alloc(static_cast<int32_t>(image.size()));
    std::memcpy(block.data(), image.data(), image.size());
    Rom_Load(std::move(block), "fuzz.z64");
    const uint8_t* directory = romImage.bytes().data() + iwadDirectory.offset + iwadDirectory.directoryOffset;
    directory_.assign(directory, directory + 16 * iwadDirectory.numLumps);
}

void FuzzGame::ReplaceLump(const std::string& name, const Bytes& stored, int32_t size, bool compressed) {
    const int index = Wad_FindLumpNum(name);
    if (index < 0) {
        throw std::invalid_argument("no lump " + name);
    }
    uint8_t* image = romImage.bytes().data();
    uint8_t* directory = image + iwadDirectory.offset + iwadDirectory.directoryOffset;
    std::copy(directory_.begin(), directory_.end(), directory);
    const size_t length = std::min(stored.size(), kScratchSize);
    std::copy_n(stored.begin(), length, image + kScratchOffset);

    uint8_t* entry = directory + 16 * index;
    const uint32_t position = kScratchOffset - static_cast<uint32_t>(iwadDirectory.offset);
    std::memcpy(entry, &position, 4);
    std::memcpy(entry + 4, &size, 4);
    entry[8] = static_cast<uint8_t>(compressed ? entry[8] | 0x80 : entry[8] & 0x7F);

    Wad_ResetIwad();
    Wad_FindIwadLocation();
    Gfx_Reset();
    Map_Reset();
    Wad_InitOutput();
}

int FuzzGame::EnterContentDirectory() {
    const std::filesystem::path root = std::filesystem::path(MURKEN_CONTENT_DIR).parent_path();
    if (chdir(root.c_str()) != 0) {
        throw std::runtime_error("cannot enter " + root.string());
    }
    return 0;
}

fixture::GameContent FuzzImageGame() {
    using namespace fixture;
    GameContent game = MinimalGame();
    const SpriteImage fourBit{PatternPicture(20, 9, 16, 1), false, -3, 7, 2, PatternPalette(16, 1)};
    const SpriteImage eightBit{PatternPicture(12, 6, 200, 2), true, 4, 5, 3, {}};
    game.sprites.push_back({"TROOA1", SpriteLump(fourBit)});
    for (const char* key : {"RKEYA0", "YKEYA0", "BKEYA0"}) {  // every 4-bit sprite looks them up
        game.sprites.push_back({key, SpriteLump(fourBit)});
    }
    game.sprites.push_back({"PALIMPB", PaletteLump(PatternPalette(256, 3))});
    game.sprites.push_back({"IMPBA1", SpriteLump(eightBit)});
    for (const char* name : {"WALL1", "SLIMEA", "SLIMEB"}) {
        game.textures.push_back({name, TextureLump(PatternPicture(16, 8, 16, 4), {PatternPalette(16, 5)})});
    }
    return game;
}
