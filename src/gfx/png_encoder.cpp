#include "gfx/png_encoder.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <utility>

#include "common/byteorder.h"
#include "common/error.h"

namespace gfx {

namespace {

// Sky and backdrop pictures whose black index 0 is part of the picture.
constexpr std::string_view kOpaqueNames[] = {"FIRE", "EVIL", "SPACE", "CLOUD", "FINAL"};

// What libpng produces for one image. An exhausted heap is reported to
// libpng, which returns to the error point of WritePng.
struct PngOutput {
    std::vector<uint8_t> bytes;
    bool exhausted = false;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    try {
        output->bytes.insert(output->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        output->exhausted = true;
        png_error(png, "Out of memory");
    }
}

// libpng's messages, worded as its default handlers print them, go to the
// log given to the writer. No exception may cross libpng's frames: a message
// that finds no memory is dropped, the failure itself still reported.
void KeepLibpngMessage(png_structp png, const char* kind, png_const_charp message) noexcept {
    try {
        static_cast<common::Log*>(png_get_error_ptr(png))->Printf("libpng %s: %s", kind, message);
    } catch (const std::bad_alloc&) {
    }
}

// After an error libpng returns to the error point of WritePng.
[[noreturn]] void OnLibpngError(png_structp png, png_const_charp message) {
    KeepLibpngMessage(png, "error", message != nullptr ? message : "undefined");
    png_longjmp(png, 1);
}

void OnLibpngWarning(png_structp png, png_const_charp message) {
    KeepLibpngMessage(png, "warning", message);
}

// The libpng write and info structures, destroyed together.
class PngWriter {
public:
    explicit PngWriter(common::Log& libpngLog) {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &libpngLog, OnLibpngError, OnLibpngWarning);
        if (png_ == nullptr) {
            common::Fail("Png_Create: Failed getting png_ptr");
        }
        info_ = png_create_info_struct(png_);
        if (info_ == nullptr) {
            png_destroy_write_struct(&png_, nullptr);
            common::Fail("Png_Create: Failed getting info_ptr");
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

std::vector<png_color> BuildPlte(int paletteBlocks, std::span<const Rgba32> palette) {
    std::vector<png_color> plte(static_cast<size_t>(std::max(paletteBlocks, 0)) * kPaletteBlock);
    for (size_t i = 0; i < plte.size() && i < palette.size(); ++i) {
        plte[i] = {palette[i].r, palette[i].g, palette[i].b};
    }
    return plte;
}

// The bytes of one row of pixels, in the image's layout and PNG's alike.
size_t RowBytes(int width, int bitDepth) {
    if (width <= 0) {
        return 0;
    }
    return bitDepth == 4 ? (static_cast<size_t>(width) + 1) / 2 : static_cast<size_t>(width);
}

// Everything the libpng calls need, prepared before the error point so that
// no object with a destructor lives across it.
struct EncodeJob {
    const IndexedImage& image;
    std::span<const png_color> plte;
    std::span<uint8_t> row;
    PngOutput* output;
};

// Hands the rows to libpng one at a time, in PNG's own layout: 8-bit rows
// as they are; 4-bit rows with each byte's nibbles exchanged (PNG puts the
// left pixel in the high nibble) and, for an odd width, the unused low
// nibble of the last byte cleared, as PNG wants its padding.
void WriteRows(png_structp png, const EncodeJob& job) {
    const IndexedImage& image = job.image;
    const size_t rowBytes = RowBytes(image.width, image.bitDepth);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * rowBytes;
        png_bytep rowPointer = const_cast<png_bytep>(in);  // libpng copies the row, never writes it
        if (image.bitDepth == 4) {
            for (size_t x = 0; x < rowBytes; ++x) {
                job.row[x] = static_cast<uint8_t>(in[x] << 4 | in[x] >> 4);
            }
            if (image.width % 2 != 0) {
                job.row[rowBytes - 1] &= 0xF0;
            }
            rowPointer = job.row.data();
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
    const IndexedImage& image = job.image;
    png_set_write_fn(png, job.output, WriteToMemory, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 image.bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, job.plte.data(), static_cast<int>(job.plte.size()));
    if (image.transparentIndexZero) {
        const png_byte alpha = 0;
        png_set_tRNS(png, info, &alpha, 1, nullptr);
    }
    png_write_info(png, info);
    if (image.grab) {
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("grAb"), image.grab->data(), image.grab->size());
    }
    WriteRows(png, job);
    png_write_end(png, info);
    return true;
}

// Room for the whole file, so that it never moves while libpng writes it:
// the scanlines, each led by its filter byte, which deflate never grows by
// more than a few bytes in a thousand, the palette and a kilobyte for
// zlib's and the PNG chunks' framing.
size_t OutputBound(const IndexedImage& image, size_t paletteEntries) {
    const size_t scanlines =
        (RowBytes(image.width, image.bitDepth) + 1) * static_cast<size_t>(std::max(image.height, 0));
    return scanlines + scanlines / 64 + 3 * paletteEntries + 1024;
}

size_t PixelInputSize(int width, int height, int bitDepth) {
    return height <= 0 ? 0 : RowBytes(width, bitDepth) * static_cast<size_t>(height);
}

}  // namespace

GrabOffsets MakeGrabOffsets(int32_t x, int32_t y) {
    GrabOffsets offsets;
    common::WriteBe32(offsets.data(), static_cast<uint32_t>(x));
    common::WriteBe32(offsets.data() + 4, static_cast<uint32_t>(y));
    return offsets;
}

bool IndexZeroTransparent(std::span<const Rgba32> palette, int paletteBlocks, std::string_view lumpName) {
    if (paletteBlocks <= 0) {
        return false;
    }
    const Rgba32 first = palette.empty() ? Rgba32{} : palette[0];
    if (first.r != 0 || first.g != 0 || first.b != 0) {
        return false;
    }
    return std::find(std::begin(kOpaqueNames), std::end(kOpaqueNames), lumpName) == std::end(kOpaqueNames);
}

std::vector<uint8_t> EncodePng(const IndexedImage& image, common::Log& libpngLog) {
    if (image.pixels.size() < PixelInputSize(image.width, image.height, image.bitDepth)) {
        common::Fail("Png_Create: %zu pixel bytes for a %ix%i image", image.pixels.size(), image.width, image.height);
    }
    const std::vector<png_color> plte = BuildPlte(image.paletteBlocks, image.palette);
    // Only 4-bit rows are rearranged, in a row of their own.
    std::vector<uint8_t> row(image.bitDepth == 4 ? RowBytes(image.width, image.bitDepth) : 0);
    PngOutput output;
    output.bytes.reserve(OutputBound(image, plte.size()));
    const EncodeJob job{image, plte, row, &output};
    bool written = false;
    {
        PngWriter writer(libpngLog);
        written = WritePng(writer.png(), writer.info(), job);
    }
    if (!written) {
        if (output.exhausted) {
            throw std::bad_alloc();
        }
        common::Fail("Png_Create: Failed on setjmp");
    }
    output.bytes.shrink_to_fit();
    return std::move(output.bytes);
}

}  // namespace gfx
