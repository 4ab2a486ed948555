#include "gfx/palette_png.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "common/byteorder.h"
#include "common/log.h"
#include "gfx/sprites.h"
#include "rom/iwad.h"

namespace {

// What libpng produces for the image being encoded. Empty whenever no
// Png_Create call is running.
std::vector<uint8_t> pngOutputBuffer;
bool pngOutputExhausted = false;

// Sky and backdrop pictures whose black index 0 is part of the picture.
constexpr std::string_view kOpaqueNames[] = {"FIRE", "EVIL", "SPACE", "CLOUD", "FINAL"};

constexpr int kGrabSize = 8;
using GrabData = std::array<uint8_t, kGrabSize>;

// libpng's write function: appends to pngOutputBuffer. An exhausted heap is
// reported to libpng, which returns to Png_Create's error point.
void Png_WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
    try {
        pngOutputBuffer.insert(pngOutputBuffer.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        pngOutputExhausted = true;
        png_error(png, "Out of memory");
    }
}

// The libpng write and info structures, destroyed together.
class PngWriter {
public:
    PngWriter() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png_ == nullptr) {
            Sys_Error("Png_Create: Failed getting png_ptr");
        }
        info_ = png_create_info_struct(png_);
        if (info_ == nullptr) {
            png_destroy_write_struct(&png_, nullptr);
            Sys_Error("Png_Create: Failed getting info_ptr");
        }
    }
    ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Everything the libpng calls need, prepared before the error point so that
// no object with a destructor lives across it.
struct EncodeJob {
    int width;
    int height;
    int bitDepth;
    std::span<const png_color> plte;
    bool transparent;
    const GrabData* grab;
    std::span<const uint8_t> pixels;
    std::span<uint8_t> row;
};

std::vector<png_color> BuildPlte(int paletteCount, std::span<const Rgba32> palette) {
    std::vector<png_color> plte(static_cast<size_t>(std::max(paletteCount, 0)) * kPaletteBlock);
    for (size_t i = 0; i < plte.size() && i < palette.size(); ++i) {
        plte[i] = {palette[i].r, palette[i].g, palette[i].b};
    }
    return plte;
}

// Index 0 is transparent when it is black, except in the pictures whose
// black background belongs to the image.
bool IndexZeroTransparent(std::span<const png_color> plte, int lumpIndex) {
    if (plte.empty() || plte[0].red != 0 || plte[0].green != 0 || plte[0].blue != 0) {
        return false;
    }
    const LumpName name(iwadDirectory.entries[lumpIndex].name);
    return std::find(std::begin(kOpaqueNames), std::end(kOpaqueNames), name.view()) == std::end(kOpaqueNames);
}

// The offsets of the normal sprite made from this lump, when the lump lies
// between the sprite markers (both included) and such a sprite exists.
std::optional<GrabData> SpriteOffsets(int lumpIndex) {
    if (Wad_GetLumpNum("S_START") > lumpIndex || lumpIndex > Wad_GetLumpNum("S_END")) {
        return std::nullopt;
    }
    const SpriteRecord* sprite = Gfx_FindNormalSprite(lumpIndex);
    if (sprite == nullptr) {
        return std::nullopt;
    }
    GrabData data;
    WriteBe32(data.data(), static_cast<uint32_t>(int32_t{sprite->xOffset}));
    WriteBe32(data.data() + 4, static_cast<uint32_t>(int32_t{sprite->yOffset}));
    return data;
}

// Hands the rows to libpng one at a time, each as one pixel per byte.
void WriteRows(png_structp png, const EncodeJob& job) {
    const size_t inputRowBytes = job.bitDepth == 4 ? (static_cast<size_t>(job.width) + 1) / 2 : job.width;
    png_bytep rowPointer = job.row.data();
    for (int y = 0; y < job.height; ++y) {
        const uint8_t* in = job.pixels.data() + static_cast<size_t>(y) * inputRowBytes;
        if (job.bitDepth == 4) {
            for (int x = 0; x < job.width; x += 2) {
                const uint8_t b = *in++;
                job.row[x] = b & 0x0F;
                if (x + 1 < job.width) {
                    job.row[x + 1] = static_cast<uint8_t>(b >> 4);
                }
            }
        } else {
            std::memcpy(job.row.data(), in, inputRowBytes);
        }
        png_write_rows(png, &rowPointer, 1);
    }
}

// The libpng calls, in the order that fixes the file's chunk order. Returns
// false when libpng reported an error.
bool WritePng(png_structp png, png_infop info, const EncodeJob& job) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, nullptr, Png_WriteToMemory, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height), job.bitDepth,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, job.plte.data(), static_cast<int>(job.plte.size()));
    if (job.transparent) {
        const png_byte alpha = 0;
        png_set_tRNS(png, info, &alpha, 1, nullptr);
    }
    png_write_info(png, info);
    if (job.grab != nullptr) {
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("grAb"), job.grab->data(), job.grab->size());
    }
    png_set_packing(png);
    png_set_packswap(png);
    WriteRows(png, job);
    png_write_end(png, info);
    return true;
}

size_t PixelInputSize(int width, int height, int bitDepth) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const size_t rowBytes = bitDepth == 4 ? (static_cast<size_t>(width) + 1) / 2 : static_cast<size_t>(width);
    return rowBytes * static_cast<size_t>(height);
}

}  // namespace

void Gfx_ConvertPalette(std::span<Rgba32> out, std::span<const uint8_t> in, int count) {
    const size_t entries = std::min({static_cast<size_t>(std::max(count, 0)), out.size(), in.size() / kRgba5551Size});
    for (size_t i = 0; i < entries; ++i) {
        const uint16_t v = ReadBe16(in.data() + i * kRgba5551Size);
        out[i] = {static_cast<uint8_t>((v >> 8) & 0xF8), static_cast<uint8_t>((v >> 3) & 0xF8),
                  static_cast<uint8_t>((v << 2) & 0xF8), 255};
    }
}

MemBlock Png_Create(int width, int height, int paletteCount, std::span<const Rgba32> palette, int bitDepth,
                    std::span<const uint8_t> pixels, int lumpIndex) {
    if (pixels.size() < PixelInputSize(width, height, bitDepth)) {
        Sys_Error("Png_Create: %zu pixel bytes for a %ix%i image", pixels.size(), width, height);
    }
    const std::vector<png_color> plte = BuildPlte(paletteCount, palette);
    const std::optional<GrabData> grab = SpriteOffsets(lumpIndex);
    std::vector<uint8_t> row(static_cast<size_t>(std::max(width, 0)));
    const EncodeJob job{width,  height, bitDepth, plte, IndexZeroTransparent(plte, lumpIndex),
                        grab ? &*grab : nullptr, pixels, row};

    bool written = false;
    {
        PngWriter writer;
        written = WritePng(writer.png(), writer.info(), job);
    }
    if (!written) {
        const bool exhausted = pngOutputExhausted;
        pngOutputBuffer = {};
        pngOutputExhausted = false;
        if (exhausted) {
            Sys_Error("Mem_Alloc: Out of memory");
        }
        Sys_Error("Png_Create: Failed on setjmp");
    }
    MemBlock file = Mem_Alloc(static_cast<int32_t>(pngOutputBuffer.size()));
    std::memcpy(file.data(), pngOutputBuffer.data(), pngOutputBuffer.size());
    pngOutputBuffer = {};
    return file;
}
