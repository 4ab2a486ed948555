// murken-bench-floor OUTPUT_DIR ROM CONTENT_DIR: the work a conversion
// cannot avoid, measured alone, for the whole-process benchmark to hold a
// conversion against. Prints two figures in milliseconds:
//
//   zlib_cpu_ms  the processor time of zlib alone deflating the scanlines of
//                every PNG image in OUTPUT_DIR/MURKEN.WAD, on one core, with
//                the parameters libpng writes them with;
//   io_ms        the wall time of reading the ROM and the nine Content
//                files, and writing both output files anew into a scratch
//                directory, each flushed to the disk before it is renamed
//                into place, then the directory flushed.
//
// The deflated streams are checked against the images' own: a floor that
// compressed differently would measure other work.

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/png_reader.h"
#include "support/run_converter.h"
#include "support/wad_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

Bytes ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// One image's filtered scanlines, as libpng hands them to zlib, and the
// zlib stream it made of them.
struct Scanlines {
    Bytes raw;
    Bytes stream;
    int windowBits;
};

// libpng deflates an image's rows at zlib's default level, memory level 8
// and, for palette images (which it never filters), the default strategy;
// for data of at most 16 KiB it lowers the window while the data and 262
// bytes still fit in half of it, never below 9 bits.
int LibpngWindowBits(size_t dataSize) {
    int windowBits = 15;
    if (dataSize <= 16384) {
        unsigned halfWindow = 1U << (windowBits - 1);
        while (dataSize + 262 <= halfWindow) {
            halfWindow >>= 1;
            --windowBits;
        }
    }
    return windowBits == 8 ? 9 : windowBits;
}

Bytes Inflated(const Bytes& stream, size_t size) {
    Bytes raw(size);
    uLongf length = size;
    if (uncompress(raw.data(), &length, stream.data(), stream.size()) != Z_OK || length != size) {
        throw std::runtime_error("an image's IDAT stream does not inflate to its scanlines");
    }
    return raw;
}

// The size of the scanlines from the IHDR chunk: width and height (32-bit,
// most significant byte first) and bits per pixel, each row led by its
// filter byte.
size_t ScanlineBytes(const Bytes& ihdr) {
    const size_t width = GetBe32(ihdr, 0);
    const size_t height = GetBe32(ihdr, 4);
    const size_t bitDepth = ihdr.at(8);
    return ((width * bitDepth + 7) / 8 + 1) * height;
}

Scanlines ScanlinesOf(const Bytes& png) {
    const DecodedPng decoded = ReadPng(png);
    Scanlines image;
    for (const PngChunk& chunk : decoded.chunks) {
        if (chunk.type == "IDAT") {
            image.stream.insert(image.stream.end(), chunk.data.begin(), chunk.data.end());
        }
    }
    const size_t size = ScanlineBytes(decoded.Chunk("IHDR").value());
    image.raw = Inflated(image.stream, size);
    image.windowBits = LibpngWindowBits(size);
    return image;
}

std::vector<Bytes> FilesIn(const fs::path& directory) {
    std::vector<Bytes> files;
    for (const fs::directory_entry& file : fs::directory_iterator(directory)) {
        files.push_back(ReadWhole(file.path()));
    }
    return files;
}

// The images the conversion encoded: every PNG lump but the Content
// pictures, which it copies as they are.
std::vector<Scanlines> EncodedImagesOf(const fs::path& iwad, const fs::path& content) {
    const std::vector<Bytes> copied = FilesIn(content);
    std::vector<Scanlines> images;
    for (const WadLump& lump : ReadWad(ReadWhole(iwad)).lumps) {
        const bool png = lump.data.size() > sizeof kPngSignature &&
                         std::memcmp(lump.data.data(), kPngSignature, sizeof kPngSignature) == 0;
        if (png && std::find(copied.begin(), copied.end(), lump.data) == copied.end()) {
            images.push_back(ScanlinesOf(lump.data));
        }
    }
    return images;
}

double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Deflates every image; libpng rewrites the stream's first two bytes (the
// window it names) to the smallest window that holds the data, so they are
// left out of the comparison.
double DeflateSeconds(const std::vector<Scanlines>& images) {
    Bytes out(1 << 22);
    const double start = ProcessSeconds();
    for (const Scanlines& image : images) {
        z_stream z{};
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, image.windowBits, 8, Z_DEFAULT_STRATEGY);
        z.next_in = const_cast<Bytef*>(image.raw.data());
        z.avail_in = static_cast<uInt>(image.raw.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int status = deflate(&z, Z_FINISH);
        const size_t length = z.total_out;
        deflateEnd(&z);
        if (status != Z_STREAM_END || length != image.stream.size() ||
            std::memcmp(out.data() + 2, image.stream.data() + 2, length - 2) != 0) {
            throw std::runtime_error("zlib alone does not give the images' streams");
        }
    }
    return ProcessSeconds() - start;
}

void WriteDurably(const fs::path& path, const Bytes& bytes) {
    const fs::path temporary = path.string() + ".part";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || fsync(fd) != 0) {
        throw std::runtime_error("cannot write " + temporary.string());
    }
    close(fd);
    fs::rename(temporary, path);
}

double FileSeconds(const fs::path& outputs, const fs::path& rom, const fs::path& content) {
    const Bytes iwad = ReadWhole(outputs / "MURKEN.WAD");
    const Bytes soundFont = ReadWhole(outputs / "ROVAROD.SF2");
    const ScratchDir scratch;
    const auto start = std::chrono::steady_clock::now();
    ReadWhole(rom);
    FilesIn(content);
    WriteDurably(scratch / "MURKEN.WAD", iwad);
    WriteDurably(scratch / "ROVAROD.SF2", soundFont);
    const int directory = open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(directory);
    close(directory);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: murken-bench-floor OUTPUT_DIR ROM CONTENT_DIR\n");
        return 2;
    }
    try {
        const std::vector<Scanlines> images = EncodedImagesOf(fs::path(argv[1]) / "MURKEN.WAD", argv[3]);
        const double zlib = DeflateSeconds(images);
        const double files = FileSeconds(argv[1], argv[2], argv[3]);
        std::printf("%.3f %.3f\n", 1000 * zlib, 1000 * files);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "murken-bench-floor: %s\n", error.what());
        return 1;
    }
    return 0;
}
