/*
 * Reads a PNG twice over. WalkChunks splits the raw bytes into chunks and checks each CRC. libpng
 * then decodes the same bytes from memory, through ReadFromMemory, into a palette and one index
 * byte per pixel. ReadPng owns the libpng structures and destroys them on both the success and the
 * failure path. Decode keeps libpng's setjmp error return in a frame of its own, so a longjmp out
 * of libpng lands there and becomes false.
 */
#include "support/png_reader.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC. A chunk with
// 5 data bytes therefore takes 17 bytes, and the next chunk starts 17 bytes on.
std::vector<PngChunk> WalkChunks(const Bytes& file) {
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
        throw std::runtime_error("no PNG signature");
    }
    std::vector<PngChunk> chunks;
    size_t at = 8;
    while (at < file.size()) {
        if (file.size() - at < 12) {
            throw std::runtime_error("truncated chunk");
        }
        const uint32_t length = GetBe32(file, at);
        // The bound is written as a subtraction from the file size, so a huge length cannot wrap
        // the sum around and pass the check.
        if (file.size() - at - 12 < length) {
            throw std::runtime_error("chunk longer than the file");
        }
        PngChunk chunk{std::string(file.begin() + static_cast<ptrdiff_t>(at + 4), file.begin() + static_cast<ptrdiff_t>(at + 8)),
                       Bytes(file.begin() + static_cast<ptrdiff_t>(at + 8),
                             file.begin() + static_cast<ptrdiff_t>(at + 8 + length))};
        // The CRC covers the type and the data but not the length field.
        const uLong crc = crc32(0, file.data() + at + 4, static_cast<uInt>(length + 4));
        if (crc != GetBe32(file, at + 8 + length)) {
            throw std::runtime_error("bad CRC in " + chunk.type);
        }
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

struct ReadCursor {
    const Bytes* file;
    size_t at;
};

// libpng's read callback. The cursor starts at byte 0, so libpng reads and checks the signature
// itself; a read past the end goes through png_error back to Decode's setjmp.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    if (cursor->file->size() - cursor->at < length) {
        png_error(png, "read past the end");
    }
    std::memcpy(out, cursor->file->data() + cursor->at, length);
    cursor->at += length;
}

// The libpng calls; no object with a destructor lives in this frame. Returns
// false when libpng reports an error.
bool Decode(png_structp png, png_infop info, ReadCursor& cursor, DecodedPng& out) {
    // setjmp returns nonzero when png_error, here or inside libpng, jumps back after an error.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, &cursor, ReadFromMemory);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) {
        out.palette.resize(static_cast<size_t>(entries));
        for (int i = 0; i < entries; ++i) {
            out.palette[static_cast<size_t>(i)] = {palette[i].red, palette[i].green, palette[i].blue};
        }
    }
    // png_set_packing spreads 1-, 2- and 4-bit samples to one byte each, so a palette image of any
    // such depth has width bytes per row. RGB or 16-bit rows have more than that and are refused
    // below.
    png_set_packing(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != out.width) {
        png_error(png, "not one byte a pixel after unpacking");
    }
    out.indices.resize(static_cast<size_t>(out.width) * out.height);
    for (uint32_t y = 0; y < out.height; ++y) {
        png_read_row(png, out.indices.data() + static_cast<size_t>(y) * out.width, nullptr);
    }
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

std::vector<std::string> DecodedPng::ChunkTypes() const {
    std::vector<std::string> types;
    for (const PngChunk& chunk : chunks) {
        types.push_back(chunk.type);
    }
    return types;
}

// When a type occurs more than once, the first chunk of that type in file order is returned.
std::optional<Bytes> DecodedPng::Chunk(const std::string& type) const {
    for (const PngChunk& chunk : chunks) {
        if (chunk.type == type) {
            return chunk.data;
        }
    }
    return std::nullopt;
}

DecodedPng ReadPng(const Bytes& file) {
    DecodedPng out;
    out.chunks = WalkChunks(file);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::runtime_error("libpng structures not available");
    }
    ReadCursor cursor{&file, 0};
    // Decode reports failure by returning false instead of throwing, so the libpng structures are
    // destroyed before the exception leaves.
    const bool decoded = Decode(png, info, cursor, out);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) {
        throw std::runtime_error("libpng could not decode the file");
    }
    return out;
}
