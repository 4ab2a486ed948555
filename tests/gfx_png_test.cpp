// Palette conversion and the PNG encoder, checked through an independent
// reader of the files it writes.

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gfx/palette.h"
#include "gfx/png_encoder.h"
#include "support/gfx_builder.h"
#include "support/in_process.h"
#include "support/png_reader.h"

namespace {

using gfx::Rgba32;

// Bits 15–11, 10–6 and 5–1 hold red, green and blue, each shifted left by three, and bit 0 is
// dropped. So 0x8421 gives 16<<3 = 128 in each channel, 0xFFFF gives 248, and 0x0001 gives black.
// Alpha is always 255.
TEST(GfxConvertPalette, FiveBitComponentsLandInTheTopBitsAndEveryEntryIsOpaque) {
    const std::pair<uint16_t, Rgba32> cases[] = {
        {0xFFFF, {248, 248, 248, 255}}, {0x0001, {0, 0, 0, 255}},   {0xF800, {248, 0, 0, 255}},
        {0x07C0, {0, 248, 0, 255}},     {0x003E, {0, 0, 248, 255}}, {0x8421, {128, 128, 128, 255}},
    };
    for (const auto& [stored, converted] : cases) {
        Bytes in;
        PutBe16(in, stored);
        std::array<Rgba32, 2> out{};
        gfx::ConvertPalette(out, in, 2);  // one entry in the input: the second stays untouched
        EXPECT_EQ(out[0], converted) << std::hex << stored;
        EXPECT_EQ(out[1], Rgba32{});
    }
}

class PngCreate : public testing::Test {
protected:
    // Entry i is (i, 255−i, 3i mod 256) with alpha 7, so entry 200 is (200, 55, 88). Entry 0 is
    // then replaced by `first`.
    static gfx::Palette256 Palette(Rgba32 first) {
        gfx::Palette256 palette{};
        for (size_t i = 0; i < palette.size(); ++i) {
            palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 7};
        }
        palette[0] = first;
        return palette;
    }

    // An image made from the lump `lumpName`, whose name decides the
    // transparency rule; libpng's words go to `libpng`.
    static Bytes EncodeBytes(int width, int height, int paletteBlocks, const gfx::Palette256& palette, int bitDepth,
                             const Bytes& pixels, const char* lumpName, common::Log& libpngLog) {
        gfx::IndexedImage image;
        image.width = width;
        image.height = height;
        image.bitDepth = bitDepth;
        image.pixels = pixels;
        image.paletteBlocks = paletteBlocks;
        image.palette = palette;
        // Whether index zero is transparent depends on the palette, the number of 16-entry blocks
        // and the lump name. EncodePng only reads the flag.
        image.transparentIndexZero = gfx::IndexZeroTransparent(palette, paletteBlocks, lumpName);
        return gfx::EncodePng(image, libpngLog);
    }

    static DecodedPng Encode(int width, int height, int paletteBlocks, const gfx::Palette256& palette, int bitDepth,
                             const Bytes& pixels, const char* lumpName) {
        // libpng's messages go to a quiet log, so only the decoded file is checked.
        QuietLog libpng;
        return ReadPng(EncodeBytes(width, height, paletteBlocks, palette, bitDepth, pixels, lumpName, libpng.log()));
    }
};

TEST_F(PngCreate, IndexZeroIsTransparentWhenBlackExceptInTheFiveBackdropPictures) {
    struct Case {
        const char* lump;
        Rgba32 first;
        bool transparent;
    };
    // For an ordinary name, entry 0 counts as black whatever its alpha, so alpha 0 and alpha 255
    // both give tRNS. Any non-zero channel prevents it, and the backdrop names never get one.
    const Case cases[] = {
        {"TITLE", {0, 0, 0, 255}, true},  {"TITLE", {0, 0, 0, 0}, true},   {"TITLE", {8, 0, 0, 255}, false},
        {"TITLE", {0, 0, 8, 255}, false}, {"FIRE", {0, 0, 0, 255}, false}, {"EVIL", {0, 0, 0, 255}, false},
        {"SPACE", {0, 0, 0, 255}, false}, {"FINAL", {0, 0, 0, 255}, false},
        {"CLOUD", {0, 0, 0, 255}, false},
        // Whole names only.
        {"FIRES", {0, 0, 0, 255}, true},  {"FIR", {0, 0, 0, 255}, true},
    };
    for (const Case& c : cases) {
        const auto palette = Palette(c.first);
        // A 4x2 8-bit image of index 1 with 16 blocks, which gives 256 palette entries.
        const DecodedPng png = Encode(4, 2, 16, palette, 8, Bytes(8, 1), c.lump);
        const std::vector<std::string> expected =
            c.transparent ? std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}
                          : std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"};
        EXPECT_EQ(png.ChunkTypes(), expected) << c.lump << " " << int{c.first.r};
        if (c.transparent) {
            EXPECT_EQ(*png.Chunk("tRNS"), Bytes{0});
        }
        // The palette is written without alpha, all 256 entries.
        ASSERT_EQ(png.palette.size(), 256u);
        EXPECT_EQ(png.palette[0], (fixture::Rgb{c.first.r, c.first.g, c.first.b}));
        EXPECT_EQ(png.palette[200], (fixture::Rgb{200, 55, static_cast<uint8_t>(600 % 256)}));
    }
}

// Four-bit input holds the left pixel in the low nibble; the file holds it in
// PNG's own order (left pixel high), so decoding gives the pixels in order.
TEST_F(PngCreate, FourBitInputIsTakenLowNibbleFirst) {
    const auto palette = Palette({1, 2, 3, 255});
    // 0x21 holds pixels 1 then 2, and 0x43 holds 3 then 4. One palette block gives 16 entries, the
    // most a 4-bit PNG allows.
    const DecodedPng png = Encode(4, 1, 1, palette, 4, Bytes{0x21, 0x43}, "TITLE");
    EXPECT_EQ(png.bitDepth, 4);
    EXPECT_EQ(png.colourType, 3);
    EXPECT_EQ(png.indices, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(png.palette.size(), 16u);

    // The image data: one row, filter type 0 (none), then the bytes 12 34.
    const Bytes idat = *png.Chunk("IDAT");
    // 16 bytes is more than the 3 expected: one filter byte and two data bytes.
    Bytes raw(16);
    uLongf rawLength = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawLength, idat.data(), idat.size()), Z_OK);
    raw.resize(rawLength);
    EXPECT_EQ(ToHex(raw), "001234");
}

TEST_F(PngCreate, AnOddFourBitWidthIgnoresTheLastHighNibbleOfEachRow) {
    const auto palette = Palette({1, 2, 3, 255});
    // With width 3 each row still takes 2 bytes. 0x21, 0xF3 gives 1, 2, 3 and drops the F; 0x54,
    // 0xE6 gives 4, 5, 6 and drops the E.
    const DecodedPng png = Encode(3, 2, 1, palette, 4, Bytes{0x21, 0xF3, 0x54, 0xE6}, "TITLE");
    EXPECT_EQ(png.indices, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(PngCreate, ImagesThatLibpngRefusesEndTheRunAfterLibpngsOwnWords) {
    const auto palette = Palette({1, 2, 3, 255});
    struct Case {
        int width;
        int paletteBlocks;
        int bitDepth;
        const char* libpngWords;
    };
    // Palette length is 16 entries per block. 0 blocks is no palette at all. 2, 16 or 17 blocks at
    // 4 bits, or 17 blocks (272 entries) at any depth, exceed what the depth allows. A zero width
    // fails IHDR.
    const Case cases[] = {
        {4, 0, 4, "libpng error: Invalid palette\n"},
        {4, 2, 4, "libpng error: Invalid palette length\n"},
        {4, 16, 4, "libpng error: Invalid palette length\n"},
        {4, 17, 4, "libpng error: Invalid palette length\n"},
        {4, 0, 8, "libpng error: Invalid palette\n"},
        {0, 16, 8, "libpng warning: Image width is zero in IHDR\nlibpng error: Invalid IHDR data\n"},
    };
    for (const Case& c : cases) {
        QuietLog libpng;
        // Each refusal must end in the same fatal message, with libpng's own words logged just
        // before it.
        EXPECT_EQ(FatalMessageOf([&] {
                      EncodeBytes(c.width, 4, c.paletteBlocks, palette, c.bitDepth, Bytes(16, 0), "TITLE",
                                  libpng.log());
                  }),
                  "Png_Create: Failed on setjmp");
        EXPECT_EQ(libpng.text(), c.libpngWords) << c.width << " " << c.paletteBlocks << " " << c.bitDepth;
    }
}

TEST_F(PngCreate, AGrabChunkFollowsThePaletteAndCallsAreIndependent) {
    const auto palette = Palette({9, 9, 9, 255});
    gfx::IndexedImage image;
    image.width = 8;
    image.height = 8;
    const Bytes pixels(64, 5);
    image.pixels = pixels;
    image.paletteBlocks = 16;
    image.palette = palette;
    // The offsets are stored as two 32-bit big-endian values: −3 becomes fffffffd and 70000
    // becomes 00011170.
    image.grab = gfx::MakeGrabOffsets(-3, 70000);
    QuietLog libpng;
    // image.bitDepth and transparentIndexZero are left at their defaults here. The image must
    // still come out 8-bit with no tRNS.
    const DecodedPng a = ReadPng(gfx::EncodePng(image, libpng.log()));
    EXPECT_EQ(a.ChunkTypes(), (std::vector<std::string>{"IHDR", "PLTE", "grAb", "IDAT", "IEND"}));
    EXPECT_EQ(ToHex(*a.Chunk("grAb")), "fffffffd00011170");
    // Encoded after `a` without a grab, `b` must carry no grAb chunk, so nothing from the first
    // call carries over.
    const DecodedPng b = Encode(2, 1, 16, palette, 8, Bytes{1, 2}, "TITLE");
    EXPECT_EQ(a.indices, std::vector<uint8_t>(64, 5));
    EXPECT_EQ(b.indices, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(b.ChunkTypes(), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
}

}  // namespace
