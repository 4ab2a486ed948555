/*
 * Builds a fixture game once and keeps its image only up to the end of the embedded IWAD's
 * directory. Each WithLump call copies that cut image, appends the fuzz input, repoints one
 * directory entry at it, and builds a cartridge table holding just the digest of the resulting
 * image, so LoadedGame identifies it. FuzzImageGame supplies the game for the graphics target.
 * FuzzConversion instead lays the input into a full-size fixture image: one identity byte, a
 * four-byte IWAD length, then IWAD bytes and sound-block bytes.
 */
#include "fuzz/load_game.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <stdexcept>

#include "fuzz/fuzz_input.h"
#include "rom/cartridge.h"
#include "support/gfx_builder.h"
#include "support/rom_builder.h"

FuzzGame::FuzzGame(const fixture::GameContent& game) : names_(game.LumpNames()) {
    const fixture::BuiltRom rom = game.Build();
    iwad_ = rom.iwadOffset;
    directory_ = rom.iwadOffset + rom.directoryOffset;
    // Directory entries are 16 bytes each, so this is the first byte past the directory: the cut
    // image ends here and appended input begins here.
    scratch_ = directory_ + 16 * names_.size();
    image_.assign(rom.image.begin(), rom.image.begin() + static_cast<std::ptrdiff_t>(scratch_));
}

LoadedGame FuzzGame::WithLump(const std::string& name, const Bytes& stored, int32_t size, bool compressed) const {
    // Searching from the back repoints the last entry of a repeated name: for names {A, B, A} and
    // A, rend minus found is 3, so index is 2.
    const auto found = std::find(names_.rbegin(), names_.rend(), name);
    if (found == names_.rend()) {
        throw std::invalid_argument("no lump " + name);
    }
    const size_t index = static_cast<size_t>(names_.rend() - found) - 1;
    Bytes image = image_;
    image.insert(image.end(), stored.begin(), stored.end());
    uint8_t* entry = image.data() + directory_ + 16 * index;
    // The entry stores the lump's position relative to the IWAD's start; memcpy writes position
    // and size in host byte order.
    const auto position = static_cast<uint32_t>(scratch_ - iwad_);
    std::memcpy(entry, &position, 4);
    std::memcpy(entry + 4, &size, 4);
    // Bit 7 of the entry's first name byte is the compression flag; it is set or cleared and the
    // other seven bits are kept.
    entry[8] = static_cast<uint8_t>(compressed ? entry[8] | 0x80 : entry[8] & 0x7F);
    // The digest is taken after the entry is patched and the input appended, so the one-entry
    // table matches only this exact image.
    const common::Md5Digest digest =
        rom::IdentificationDigest(rom::CartridgeHeader(image), static_cast<uint32_t>(image.size()));
    const rom::CartridgeTable table{std::span(&digest, 1), rom::ProductCartridges().revisions};
    return LoadedGame(image, table);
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

app::ConversionInput FuzzConversion(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const fixture::Identity identity = fixture::kIdentities[input.Take8() % std::size(fixture::kIdentities)];
    // Two big-endian 16-bit takes form one big-endian 32-bit length.
    const uint32_t lengthHigh = input.Take16();
    const uint32_t iwadLength = lengthHigh << 16 | input.Take16();
    const std::span<const uint8_t> rest = input.RestSpan();
    const size_t iwadOffset = fixture::IwadOffset(identity);
    // The IWAD part is capped by the declared length, the bytes left and the room before the sound
    // block: length 0xFFFFFFFF with 100 bytes left gives 100 IWAD bytes and 0 sound bytes.
    const size_t iwadBytes = std::min<size_t>({iwadLength, rest.size(), fixture::kSoundBlockOffset - iwadOffset});
    // iwadBytes never exceeds rest.size(), so this cannot wrap; whatever remains goes to the sound
    // block, capped at the image's end.
    const size_t soundBytes = std::min(rest.size() - iwadBytes, fixture::kImageSize - fixture::kSoundBlockOffset);

    app::ConversionInput conversion;
    // Bytes the input does not cover stay zero.
    conversion.romFile.resize(fixture::kImageSize);
    const Bytes header = fixture::FixtureHeader(identity);
    std::copy(header.begin(), header.end(), conversion.romFile.begin());
    std::copy_n(rest.begin(), iwadBytes, conversion.romFile.begin() + static_cast<std::ptrdiff_t>(iwadOffset));
    std::copy_n(rest.begin() + static_cast<std::ptrdiff_t>(iwadBytes), soundBytes,
                conversion.romFile.begin() + static_cast<std::ptrdiff_t>(fixture::kSoundBlockOffset));
    conversion.cartridges = &rom::FixtureCartridges();
    return conversion;
}
