/*
 * Generates a whole game's content from one seeded Random, drawn in a fixed order: sprites,
 * textures, maps, graphics and HUD sprites, then the sound block. A change in how many values any
 * step draws therefore shifts every later step's content. Pictures are built from ellipses, discs,
 * brick rows and gradients with light noise. Maps join editor-like vertex, line and thing records
 * to side and sector records that cite texture numbers. The sound block is built as waves, then
 * patches that use each wave once, then sequences that play those patches, and StructuredGame
 * places it at the end of the image.
 */
#include "support/structured_game.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/gfx_builder.h"
#include "support/map_builder.h"
#include "support/sound_builder.h"

namespace fixture {

GameScale FullScale() {
    return {1000, 20, 500, 50 << 10, 200 << 10, 320, 240, 117, 150, 1536 << 10};
}

GameScale HalfScale() {
    return {500, 10, 250, 25 << 10, 100 << 10, 320, 240, 58, 75, 768 << 10};
}

// With 60 sprites there are 8 prefix groups, and 0, 3 and 6 are the 8-bit ones, so all three get
// palette lumps. RECTO0 falls at sprite 30 and the keys at 12, 15 and 20. Thirty textures still
// reach SLIMEA and SLIMEB at 10 and 11.
GameScale SmallScale() {
    return {60, 3, 30, 2 << 10, 8 << 10, 160, 120, 12, 10, 48 << 10};
}

namespace {

constexpr Identity kIdentity{'J', 0};

// Our own generator: the standard distributions differ between libraries,
// and the image must not.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    // A 64-bit linear congruential step that returns only the top 31 bits, since the low bits of
    // such a generator repeat with short periods.
    uint32_t Next() {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state_ >> 33);
    }
    // A value from `low` to `high`, both included.
    int Range(int low, int high) { return low + static_cast<int>(Next() % static_cast<uint32_t>(high - low + 1)); }
    // Range and OneIn each consume exactly one draw per call, even Range(5, 5). Both n and the
    // span high - low + 1 must be positive.
    bool OneIn(int n) { return Next() % static_cast<uint32_t>(n) == 0; }

private:
    uint64_t state_;
};

// ---- Pictures ----------------------------------------------------------

struct Disc {
    int x, y, radius, colour;
};

// Nudges about one pixel in `n` to a neighbouring index within [low, high].
uint8_t LightNoise(int index, int low, int high, Random& random, int n = 24) {
    // Each pixel takes one draw, and a second only when the first hits, so the noise also shifts
    // every later draw. The clamp keeps the nudge in range: index 1 nudged down with low 1 stays
    // 1, which keeps noise off the transparent index 0.
    if (random.OneIn(n)) {
        index += random.OneIn(2) ? 1 : -1;
    }
    return static_cast<uint8_t>(std::clamp(index, low, high));
}

std::vector<Disc> RandomDiscs(int count, int width, int height, int colours, Random& random) {
    std::vector<Disc> discs;
    for (int i = 0; i < count; ++i) {
        // Braced initialisers are evaluated left to right, so x, y, radius and colour are drawn in
        // that order on every compiler. The colour starts at 1 and is never index 0.
        discs.push_back({random.Range(0, width - 1), random.Range(0, height - 1),
                         random.Range(2, std::max(2, std::min(width, height) / 4)), random.Range(1, colours - 1)});
    }
    return discs;
}

const Disc* DiscAt(const std::vector<Disc>& discs, int x, int y) {
    for (const Disc& disc : discs) {
        if ((x - disc.x) * (x - disc.x) + (y - disc.y) * (y - disc.y) <= disc.radius * disc.radius) {
            return &disc;
        }
    }
    return nullptr;
}

// A figure on the transparent index 0: an ellipse shaded top to bottom
// across the colours, a few discs of other colours on it, light noise.
Picture FigurePicture(int width, int height, int colours, Random& random) {
    Picture picture{width, height, {}};
    const std::vector<Disc> discs = RandomDiscs(3, width, height, colours, random);
    const int shadeBase = random.Range(1, colours / 2);
    const int shadeSpan = colours - shadeBase - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Coordinates are doubled about the centre so that pixel centres land on integers:
            // width 4 gives dx of -3, -1, 1 and 3. The test below is (dx/width)^2 + (dy/height)^2
            // <= 1, multiplied out to stay in integers.
            const int dx = 2 * x - width + 1;
            const int dy = 2 * y - height + 1;
            const bool inside = dx * dx * height * height + dy * dy * width * width <= width * width * height * height;
            if (!inside) {
                picture.indices.push_back(0);
                continue;
            }
            const Disc* disc = DiscAt(discs, x, y);
            // Down the rows the shade runs from shadeBase to just below colours - 1. With 16
            // colours and base 5, the span is 10 and the shades run 5 to 14.
            const int shade = disc != nullptr ? disc->colour : shadeBase + y * shadeSpan / height;
            picture.indices.push_back(LightNoise(shade, 1, colours - 1, random));
        }
    }
    return picture;
}

// A wall: rows of bricks, each brick a diagonal gradient of its own base
// colour, mortar lines of index 1, light noise.
Picture TilePicture(int width, int height, int colours, Random& random) {
    Picture picture{width, height, {}};
    // A brick is a whole, a half, a third or a quarter of the width, but at least 4 pixels. It is
    // a half to an eighth of the height, but at least 2.
    const int brickWidth = std::max(4, width / random.Range(1, 4));
    const int brickHeight = std::max(2, height / random.Range(2, 8));
    std::vector<int> bases;
    // Sixteen bases are drawn whatever the size, so the number of draws does not depend on the
    // brick count. With 16 colours the bases run 2 to 12.
    for (int i = 0; i < 16; ++i) {
        bases.push_back(random.Range(2, colours - 4));
    }
    for (int y = 0; y < height; ++y) {
        const int row = y / brickHeight;
        const int shift = row % 2 == 1 ? brickWidth / 2 : 0;
        for (int x = 0; x < width; ++x) {
            const int column = (x + shift) / brickWidth;
            const bool mortar = y % brickHeight == 0 || (x + shift) % brickWidth == 0;
            // The sum is at most brickWidth + brickHeight - 2, so the gradient is 0 to 2. Base
            // plus gradient therefore stays at or below 14 with 16 colours.
            const int gradient = ((x + shift) % brickWidth + y % brickHeight) * 3 / (brickWidth + brickHeight);
            // Rows step by 5 through the base table, so bricks stacked one above another differ.
            const int index = mortar ? 1 : bases[static_cast<size_t>((row * 5 + column) % 16)] + gradient;
            picture.indices.push_back(LightNoise(index, 1, colours - 1, random, 16));
        }
    }
    return picture;
}

// A screen: a vertical gradient through the palette with discs and
// rectangles drawn over it, light noise.
Picture ScreenPicture(int width, int height, Random& random) {
    Picture picture{width, height, {}};
    // The background runs from 16 at the top to 215 at the bottom. Discs cover it first; where
    // there is no disc, a bar of indices 240 to 247 covers it, a quarter of the height tall and
    // lying between an eighth and seven eighths of the width.
    const std::vector<Disc> discs = RandomDiscs(6, width, height, 256, random);
    const int barTop = random.Range(0, height / 2);
    const int barBottom = barTop + height / 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Disc* disc = DiscAt(discs, x, y);
            int index = 16 + y * 200 / height;
            if (disc != nullptr) {
                index = disc->colour;
            } else if (y >= barTop && y < barBottom && x > width / 8 && x < width * 7 / 8) {
                index = 240 + x * 8 / width;
            }
            picture.indices.push_back(LightNoise(index, 1, 255, random));
        }
    }
    return picture;
}

// ---- Sprites -----------------------------------------------------------

constexpr int kFramesPerPrefix = 8;

// "SAAA", "SAAB", ...: four letters, never "PAL", "RECT" or a key's.
std::string SpritePrefix(int group) {
    // Writes the group number in base 26 as three letters after 'S': group 0 gives SAAA and group
    // 27 gives SABB. Names repeat after 17576 groups.
    return {'S', static_cast<char>('A' + group / 676 % 26), static_cast<char>('A' + group / 26 % 26),
            static_cast<char>('A' + group % 26)};
}

bool EightBitGroup(int group) {
    return group % 3 == 0;
}

// The anchor is at the bottom centre, up to 8 rows above the bottom edge. A 4-bit sprite always
// carries its own 16 colours. An 8-bit sprite carries 256 only when ownPalette is set, and
// AddSprites clears ownPalette exactly for the groups that have a PAL lump.
SpriteImage RandomSprite(bool eightBit, bool ownPalette, Random& random) {
    SpriteImage sprite;
    sprite.eightBit = eightBit;
    const int width = random.Range(12, 96);
    const int height = random.Range(16, 112);
    sprite.picture = FigurePicture(width, height, eightBit ? 256 : 16, random);
    sprite.xOffset = static_cast<int16_t>(width / 2);
    sprite.yOffset = static_cast<int16_t>(height - random.Range(0, 8));
    constexpr int16_t kTileHeights[] = {0, 1, 2, 4, 8, 16, 32};
    sprite.tileHeight = kTileHeights[random.Next() % std::size(kTileHeights)];
    if (!eightBit) {
        sprite.palette = PatternPalette(16, random.Next() % 1000);
    } else if (ownPalette) {
        sprite.palette = PatternPalette(256, random.Next() % 1000);
    }
    return sprite;
}

void AddSprites(GameContent& game, const GameScale& scale, Random& random) {
    // RECTO0 halfway (every sprite after it is placed relative to another
    // origin), and the three keys, whose index 0 is drawn black.
    const std::array<std::pair<int, std::string>, 4> special = {{{scale.sprites / 2, "RECTO0"},
                                                                 {scale.sprites / 5, "RKEYA0"},
                                                                 {scale.sprites / 4, "YKEYA0"},
                                                                 {scale.sprites / 3, "BKEYA0"}}};
    int palettes = 0;
    for (int i = 0; i < scale.sprites; ++i) {
        const int group = i / kFramesPerPrefix;
        const std::string prefix = SpritePrefix(group);
        const bool eightBit = EightBitGroup(group);
        // Only the first spritePalettes 8-bit groups get a lump. At full scale these are groups 0,
        // 3, ..., 57, twenty lumps in all.
        const bool paletteLump = eightBit && group / 3 < scale.spritePalettes;
        if (paletteLump && i % kFramesPerPrefix == 0) {
            // The lump is written before the group's first frame. Its palette is seeded by the
            // group number rather than by Random, so it draws nothing.
            game.sprites.push_back({"PAL" + prefix, PaletteLump(PatternPalette(256, static_cast<unsigned>(group))),
                                    Packing::Lz});
            ++palettes;
        }
        // A special name takes the place of the frame at its index, as a 4-bit sprite with its own
        // palette. Where two positions coincide at small counts, only the first listed name is
        // used.
        const auto named = std::find_if(special.begin(), special.end(), [&](const auto& s) { return s.first == i; });
        if (named != special.end()) {
            game.sprites.push_back({named->second, SpriteLump(RandomSprite(false, true, random)), Packing::Lz});
        } else {
            // Sprite 9 is frame B of group 1, SAABB0.
            const std::string name = prefix + static_cast<char>('A' + i % kFramesPerPrefix) + '0';
            game.sprites.push_back({name, SpriteLump(RandomSprite(eightBit, !paletteLump, random)), Packing::Lz});
        }
    }
    if (palettes > 24) {
        throw std::invalid_argument("more than 24 sprite palettes");
    }
}

// ---- Textures ----------------------------------------------------------

void AddTextures(GameContent& game, const GameScale& scale, Random& random) {
    constexpr std::array<std::pair<int, int>, 8> kSizes = {
        {{64, 64}, {64, 64}, {64, 64}, {32, 32}, {128, 64}, {64, 128}, {16, 16}, {32, 64}}};
    for (int i = 0; i < scale.textures; ++i) {
        const auto [width, height] = kSizes[random.Next() % kSizes.size()];
        const Picture picture = TilePicture(width, height, 16, random);
        char name[16];
        std::snprintf(name, sizeof name, "TX%05d", i);
        // Indices 10 and 11 are renamed, so a scale needs at least 12 textures to include SLIMEA
        // and SLIMEB. The rest are named TX00000 and up.
        const std::string lumpName = i == 10 ? "SLIMEA" : i == 11 ? "SLIMEB" : name;
        game.textures.push_back(
            {lumpName, TextureLump(picture, {PatternPalette(16, random.Next() % 1000)}), Packing::Huffman});
    }
}

// ---- Maps --------------------------------------------------------------

// Vertexes (8 bytes, 16.16 fixed point on an 8-unit grid), line definitions
// (14 bytes) and things (10 bytes), walked the way an editor lays them out.
Bytes OtherMapRecords(size_t size, Random& random) {
    // Each pass writes 8 to 40 vertexes on a random walk, then 8 to 40 lines citing vertex numbers
    // just behind the walk, then up to 6 things near its end. The final resize cuts the last
    // record wherever size falls.
    Bytes records;
    int x = 0;
    int y = 0;
    int vertex = 0;
    while (records.size() < size) {
        for (int n = random.Range(8, 40); n > 0; --n) {
            x += random.Range(-4, 4) * 8;
            y += random.Range(-4, 4) * 8;
            // Shifting the 32-bit pattern makes a negative coordinate into two's-complement 16.16:
            // -8 becomes 0xFFF80000.
            PutLe32(records, static_cast<uint32_t>(x) << 16);
            PutLe32(records, static_cast<uint32_t>(y) << 16);
            ++vertex;
        }
        for (int n = random.Range(8, 40); n > 0; --n) {
            const int v = std::max(0, vertex - random.Range(1, 30));
            PutLe16(records, static_cast<uint32_t>(v));
            PutLe16(records, static_cast<uint32_t>(v + 1));
            PutLe16(records, random.OneIn(3) ? 4 : 1);
            PutLe16(records, random.OneIn(10) ? random.Range(1, 140) : 0);
            PutLe16(records, random.OneIn(10) ? random.Range(1, 50) : 0);
            PutLe16(records, static_cast<uint32_t>(v * 2));
            PutLe16(records, random.OneIn(2) ? 0xFFFF : static_cast<uint32_t>(v * 2 + 1));
        }
        for (int n = random.Range(0, 6); n > 0; --n) {
            PutLe16(records, static_cast<uint32_t>(x + random.Range(-64, 64)));
            PutLe16(records, static_cast<uint32_t>(y + random.Range(-64, 64)));
            PutLe16(records, static_cast<uint32_t>(random.Range(0, 7) * 45));
            PutLe16(records, static_cast<uint32_t>(3001 + random.Range(0, 20)));
            PutLe16(records, 7);
        }
    }
    records.resize(size);
    return records;
}

// Rooms use a few textures each: runs of sides and sectors draw from a small
// set that changes from room to room.
Bytes MapLump(size_t size, int textures, Random& random) {
    MapContents contents;
    // About 45 per cent of the lump goes to those records. Counting 12 bytes a side, 40 per cent
    // goes to sides, with one sector for every four sides.
    contents.otherRecords = OtherMapRecords(size * 45 / 100, random);
    std::array<int, 4> room{};
    const auto pick = [&] { return room[random.Next() % room.size()]; };
    while (contents.sides.size() * 12 < size * 40 / 100) {
        // Every 24 sides, including the first, the room draws four new texture numbers, and pick
        // chooses among them.
        if (contents.sides.size() % 24 == 0) {
            for (int& texture : room) {
                texture = random.Range(0, textures - 1);
            }
        }
        // The first two textures are -1 one time in three each. The third is always one of the
        // room's.
        contents.sides.push_back({static_cast<int16_t>(random.OneIn(3) ? -1 : pick()),
                              static_cast<int16_t>(random.OneIn(3) ? -1 : pick()), static_cast<int16_t>(pick())});
        if (contents.sides.size() % 4 == 0) {
            contents.sectors.push_back({static_cast<uint16_t>(pick()), static_cast<uint16_t>(pick())});
        }
    }
    return BuildMap(contents).lump;
}

void AddMaps(GameContent& game, const GameScale& scale, Random& random) {
    // There are always 33 maps, MAP01 to MAP33. The size is drawn as an int, so mapBytesMax must
    // fit in one.
    for (int map = 1; map <= 33; ++map) {
        char name[8];
        std::snprintf(name, sizeof name, "MAP%02d", map);
        const size_t size = static_cast<size_t>(
            random.Range(static_cast<int>(scale.mapBytesMin), static_cast<int>(scale.mapBytesMax)));
        game.maps.push_back({name, MapLump(size, scale.textures, random), Packing::Huffman});
    }
}

// ---- Graphics and HUD sprites -------------------------------------------

void AddImages(GameContent& game, const GameScale& scale, Random& random) {
    for (const RegionRow& row : GraphicRows()) {
        // A palette is drawn for every row, FIRE included even though it gets no palette, so each
        // row takes the same draws before its picture.
        const StoredPalette palette = PatternPalette(256, random.Next() % 1000);
        Bytes lump;
        if (row.name == "CLOUD") {
            lump = CloudLump(ScreenPicture(64, 64, random), palette);
        } else if (row.name == "FIRE") {
            lump = GraphicLump(ScreenPicture(64, 64, random), {});
        } else {
            lump = GraphicLump(ScreenPicture(scale.screenWidth, scale.screenHeight, random), palette);
        }
        game.images.push_back({row.name, lump, Packing::Lz});
    }
    for (const RegionRow& row : HudSpriteRows()) {
        // Each draw in a statement of its own: arguments of one call may be
        // evaluated in any order. The height comes first, as in the recorded
        // images.
        const int height = random.Range(16, 48);
        const int width = random.Range(64, 256);
        SpriteImage sprite;
        // HUD sprites are 4-bit with their own 16-colour palette. Their offsets and tile height
        // are left as SpriteImage leaves them.
        sprite.picture = FigurePicture(width, height, 16, random);
        sprite.palette = PatternPalette(16, random.Next() % 1000);
        game.images.push_back({row.name, SpriteLump(sprite), Packing::Lz});
    }
}

// ---- Sound -------------------------------------------------------------

constexpr int kLoopCount = 32;
// The 32 loops start 64 samples apart and each spans 2048 samples, so the farthest runs from 1984
// to 4032. Each drum kit maps eight waves to keys 35 to 42.
constexpr int kLoopStride = 64;
constexpr int kLoopLength = 2048;
constexpr int kDrumKitLayers = 8;

bool DrumWave(int wave) {
    // Waves 2, 6, 10 and so on are drums. They are the same waves WaveSamples turns into noise,
    // since both test wave % 4 == 2.
    return wave % 4 == 2;
}

// One sample in 16 bits: a decaying tone (a triangle, a square softened by
// a running mean, or two triangles mixed) or, for drums, a noise burst.
std::vector<int16_t> WaveSamples(int wave, size_t count, Random& random) {
    std::vector<int16_t> samples(count);
    const int period = random.Range(20, 300);
    const int kind = wave % 4;
    int smooth = 0;
    for (size_t i = 0; i < count; ++i) {
        // The envelope falls linearly from 1024 but never below 125: with 4112 samples, the last
        // sample gets 1024 - 899.
        const int envelope = static_cast<int>(1024 - i * 900 / count);  // out of 1024
        // The phase runs from 0 to 65535 across one period. The triangle rises from -32768 to
        // about 32766 in the first half and then falls back.
        const int phase = static_cast<int>(i % static_cast<size_t>(period)) * 65536 / period;
        const int triangle = phase < 32768 ? phase * 2 - 32768 : (65535 - phase) * 2 - 32768;
        int value = 0;
        switch (kind) {
            case 0: value = triangle; break;
            case 1:
                smooth += ((phase < 32768 ? 24000 : -24000) - smooth) / 8;
                value = smooth;
                break;
            case 2: value = static_cast<int>(random.Next() % 40001) - 20000; break;
            default: {
                const int fast = static_cast<int>(i * 3 % static_cast<size_t>(period)) * 65536 / period;
                // Half the base triangle plus a second, centred triangle at three times the
                // frequency; each part lies within -16384 to 16383.
                value = triangle / 2 + (fast < 32768 ? fast : 65535 - fast) - 16384;
            }
        }
        // Scaling to three quarters, then by the envelope, keeps every kind inside the int16
        // range.
        samples[i] = static_cast<int16_t>(value * 3 / 4 * envelope / 1024);
    }
    return samples;
}

void AddWaves(SoundBank& bank, const GameScale& scale, Random& random) {
    // Each 9-byte frame holds 16 samples. At full scale, 1572864 / 9 / 150 gives an average of
    // 1165 frames a wave, and each wave gets 40 to 160 per cent of that.
    const size_t averageFrames = scale.sampleBytes / 9 / static_cast<size_t>(scale.waves);
    for (int w = 0; w < scale.waves; ++w) {
        // At least enough samples for the farthest loop.
        const size_t frames = std::max<size_t>(
            (kLoopCount * kLoopStride + kLoopLength) / 16 + 1,
            averageFrames * static_cast<size_t>(random.Range(40, 160)) / 100);
        BankWave wave;
        wave.book = DrumWave(w) ? OrderTwoBook(0.6, -0.1) : OrderTwoBook(1.9, -0.95);
        wave.frames = VadpcmEncode(WaveSamples(w, frames * 16, random), wave.book);
        wave.tuneCents = random.Range(-50, 50);
        wave.loopIndex = DrumWave(w) ? -1 : w % kLoopCount;
        bank.waves.push_back(std::move(wave));
    }
    for (int k = 0; k < kLoopCount; ++k) {
        bank.loops.push_back({static_cast<uint32_t>(k * kLoopStride), static_cast<uint32_t>(k * kLoopStride + kLoopLength)});
    }
}

void AddPatch(SoundBank& bank, const std::vector<BankSubpatch>& layers) {
    // The patch records its layer count and the index where its layers start, and the layers are
    // then appended there, so a patch's layers sit together in subpatches.
    bank.patches.push_back({static_cast<uint16_t>(layers.size()), static_cast<uint16_t>(bank.subpatches.size())});
    bank.subpatches.insert(bank.subpatches.end(), layers.begin(), layers.end());
}

// Melodic patches of one to three layers split across the keyboard, then
// the drum kits, each drum on its own key; every wave is used once.
void AddPatches(SoundBank& bank, Random& random) {
    std::vector<uint16_t> melodic;
    std::vector<uint16_t> drums;
    for (size_t w = 0; w < bank.waves.size(); ++w) {
        (DrumWave(static_cast<int>(w)) ? drums : melodic).push_back(static_cast<uint16_t>(w));
    }
    // All melodic patches come before the drum kits, which AddSequences relies on when it looks
    // for the first kit.
    for (size_t next = 0; next < melodic.size();) {
        const size_t count = std::min<size_t>(static_cast<size_t>(random.Range(1, 3)), melodic.size() - next);
        std::vector<BankSubpatch> layers;
        for (size_t j = 0; j < count; ++j) {
            BankSubpatch layer;
            layer.waveIndex = melodic[next + j];
            // The layers split the 128 keys evenly. Three layers cover 0-41, 42-84 and 85-127,
            // with root keys 20, 63 and 106.
            layer.keyLow = static_cast<uint8_t>(128 * j / count);
            layer.keyHigh = static_cast<uint8_t>(128 * (j + 1) / count - 1);
            layer.rootKey = static_cast<uint8_t>((layer.keyLow + layer.keyHigh) / 2);
            layer.volume = static_cast<uint8_t>(random.Range(80, 127));
            layer.pan = static_cast<uint8_t>(random.Range(20, 108));
            layer.bendRange = static_cast<uint8_t>(random.OneIn(4) ? 12 : 2);
            layer.attackTime = static_cast<int16_t>(random.Range(0, 200));
            layer.releaseTime = static_cast<int16_t>(random.Range(10, 3000));
            layers.push_back(layer);
        }
        AddPatch(bank, layers);
        next += count;
    }
    for (size_t next = 0; next < drums.size(); next += kDrumKitLayers) {
        std::vector<BankSubpatch> layers;
        for (size_t j = next; j < drums.size() && j < next + kDrumKitLayers; ++j) {
            // A kit holds up to eight drums on keys 35 upward, one key each. Melodic 0 marks each
            // layer as a drum, and the fields not named keep their defaults.
            const auto key = static_cast<uint8_t>(35 + j - next);
            layers.push_back({.melodic = 0, .rootKey = key, .keyLow = key, .keyHigh = key, .waveIndex = drums[j]});
        }
        AddPatch(bank, layers);
    }
}

// Notes with their pauses, now and then a volume, pan, bend or sustain
// change; the end event last.
Bytes TrackEvents(int notes, int keyLow, int keyHigh, Random& random) {
    using namespace sseq;
    EventStream events;
    for (int n = 0; n < notes; ++n) {
        const auto key = static_cast<uint8_t>(random.Range(keyLow, keyHigh));
        // Cases 0 to 3 of 16 mean about one note in four is preceded by a controller change at
        // zero delay.
        switch (random.Next() % 16) {
            case 0: events.Event(0, {kVolume, static_cast<uint8_t>(random.Range(60, 127))}); break;
            case 1: events.Event(0, {kPan, static_cast<uint8_t>(random.Range(0, 127))}); break;
            case 2: events.Event(0, {kBend, static_cast<uint8_t>(random.Next()), static_cast<uint8_t>(random.Range(0, 31))}); break;
            case 3: events.Event(0, {kSustain, static_cast<uint8_t>(random.OneIn(2) ? 127 : 0)}); break;
            default: break;
        }
        // The velocity is drawn before the pause, as in the recorded images.
        const auto velocity = static_cast<uint8_t>(random.Range(60, 127));
        const auto pause = static_cast<uint32_t>(random.Range(0, 4) * 24);
        events.Event(pause, {kNoteOn, key, velocity});
        events.Event(static_cast<uint32_t>(random.Range(1, 8) * 12), {kNoteOff, key});
    }
    return events.Event(0, {kEnd}).bytes();
}

// Sound effects (one short track) first, music (several long tracks, the
// last on a drum kit) last, as the music lump names are ordered.
void AddSequences(SoundBlock& block, const GameScale& scale, Random& random) {
    const auto patches = static_cast<int>(block.bank.patches.size());
    int firstDrumKit = 0;
    // Counts patches up to the first whose first layer has melodic 0. If there is no kit, the
    // count reaches patches and no track uses drums.
    while (firstDrumKit < patches && block.bank.subpatches[block.bank.patches[static_cast<size_t>(firstDrumKit)].firstSubpatch].melodic != 0) {
        ++firstDrumKit;
    }
    const int effects = scale.sequences * 4 / 5;
    for (int s = 0; s < scale.sequences; ++s) {
        Sequence& sequence = block.sequences.emplace_back();
        const bool music = s >= effects;
        const int tracks = music ? random.Range(3, 8) : 1;
        for (int t = 0; t < tracks; ++t) {
            SequenceTrack track;
            const bool drums = music && t == tracks - 1 && firstDrumKit < patches;
            track.patchNumber = static_cast<uint16_t>(drums ? random.Range(firstDrumKit, patches - 1)
                                                            : random.Range(0, std::max(firstDrumKit, 1) - 1));
            track.tempo = static_cast<uint16_t>(random.Range(80, 160));
            track.volume = static_cast<uint8_t>(random.Range(70, 127));
            track.pan = static_cast<uint8_t>(random.Range(20, 108));
            // Drum tracks play only keys 35 to 42, the keys AddPatches gives each kit.
            track.events = drums   ? TrackEvents(random.Range(200, 700), 35, 35 + kDrumKitLayers - 1, random)
                           : music ? TrackEvents(random.Range(200, 900), 36, 96, random)
                                   : TrackEvents(random.Range(2, 40), 40, 90, random);
            sequence.tracks.push_back(std::move(track));
        }
    }
}

Bytes SoundBlockBytes(const GameScale& scale, Random& random) {
    SoundBlock block;
    // Patches read the wave list and sequences read the patch list, so this order is required.
    AddWaves(block.bank, scale, random);
    AddPatches(block.bank, random);
    AddSequences(block, scale, random);
    return block.Build().bytes;
}

}  // namespace

GameContent StructuredGame(const GameScale& scale) {
    GameContent game;
    game.identity = kIdentity;
    Random random(0x6D75726B656EULL);
    AddSprites(game, scale, random);
    AddTextures(game, scale, random);
    AddMaps(game, scale, random);
    AddImages(game, scale, random);
    game.soundBlock = SoundBlockBytes(scale, random);
    // The sound block at the end of the image leaves the IWAD the most room.
    game.soundBlockOffset = static_cast<uint32_t>((kImageSize - game.soundBlock.size()) & ~size_t{0xFFF});
    return game;
}

Bytes StructuredImage(const GameScale& scale) {
    return StructuredGame(scale).Build().image;
}

}  // namespace fixture
