/*
 * Parses a SoundFont 2 image into an Sf2File and throws std::runtime_error on any structural
 * mismatch. ReadSf2 walks the top-level LIST chunks. It takes the version and bank name from INFO
 * and the 16-bit sample pool from sdta, and hands pdta to ReadPdta. ReadPdta sends each sub-chunk,
 * by its tag, to Records, which cuts the chunk into fixed-size records and builds each one with a
 * lambda that reads little-endian fields. ChunkAt keeps every chunk inside its enclosing list, and
 * ZoneOf later reads the instrument, bag and generator tables together.
 */
#include "support/sf2_reader.h"

#include <cstddef>
#include <stdexcept>

namespace {

// Returns the four bytes at `at` as a string, and throws instead of reading past the end; for
// example, at = size - 3 throws.
std::string Tag(const Bytes& file, size_t at) {
    if (at + 4 > file.size()) {
        throw std::runtime_error("tag past the end of the file");
    }
    return std::string(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

void Expect(bool condition, const std::string& what) {
    if (!condition) {
        throw std::runtime_error(what);
    }
}

// A chunk: its tag, where its data starts, its size.
struct Chunk {
    std::string tag;
    // Offset of the first data byte, 8 past the chunk start, because the 4-byte tag and the 4-byte
    // little-endian size come first.
    size_t data = 0;
    uint32_t size = 0;
};

// Reads a chunk header at `at` and rejects a chunk whose data would end past `limit`, so a
// sub-chunk cannot spill out of the list that holds it.
Chunk ChunkAt(const Bytes& file, size_t at, size_t limit) {
    Chunk chunk{Tag(file, at), at + 8, GetLe32(file, at + 4)};
    Expect(chunk.data + chunk.size <= limit, chunk.tag + " chunk runs past its list");
    return chunk;
}

// Fixed 20-byte name field: copies bytes until the first zero or until 20 bytes, so "Piano"
// followed by zeros gives "Piano". file.at throws if the field runs off the file.
std::string Name20(const Bytes& file, size_t at) {
    std::string name;
    for (size_t i = 0; i < 20 && file.at(at + i) != 0; ++i) {
        name.push_back(static_cast<char>(file[at + i]));
    }
    return name;
}

// A zero-size chunk gives an empty vector; a 76-byte phdr with 38-byte records gives two presets,
// and a 77-byte one throws.
template <typename Record, typename Parse>
std::vector<Record> Records(const Chunk& chunk, size_t size, Parse parse) {
    Expect(chunk.size % size == 0, chunk.tag + " size is not a multiple of its record size");
    std::vector<Record> records;
    for (size_t at = chunk.data; at < chunk.data + chunk.size; at += size) {
        records.push_back(parse(at));
    }
    return records;
}

void ReadPdta(const Bytes& file, const Chunk& list, Sf2File& sf2) {
    // Sub-chunks start 4 bytes into the list, after its "pdta" kind tag.
    const size_t end = list.data + list.size;
    for (size_t at = list.data + 4; at < end;) {
        const Chunk c = ChunkAt(file, at, end);
        // Tags are kept in the order they were read, so callers can check the order. A repeated
        // tag replaces the earlier vector.
        sf2.pdtaOrder.push_back(c.tag);
        auto bag = [&](size_t p) { return Sf2Bag{GetLe16(file, p), GetLe16(file, p + 2)}; };
        auto gen = [&](size_t p) { return Sf2Generator{GetLe16(file, p), GetLe16(file, p + 2)}; };
        // Modulator records stay as raw 10-byte copies and are not parsed.
        auto mod = [&](size_t p) { return Bytes(file.begin() + static_cast<std::ptrdiff_t>(p), file.begin() + static_cast<std::ptrdiff_t>(p + 10)); };
        if (c.tag == "phdr") {
            // 38-byte preset record: name at 0, three 16-bit fields at 20, 22 and 24, then three
            // 32-bit fields at 26, 30 and 34.
            sf2.presets = Records<Sf2Preset>(c, 38, [&](size_t p) {
                return Sf2Preset{Name20(file, p), GetLe16(file, p + 20), GetLe16(file, p + 22), GetLe16(file, p + 24),
                                 GetLe32(file, p + 26), GetLe32(file, p + 30), GetLe32(file, p + 34)};
            });
        } else if (c.tag == "pbag") {
            sf2.presetBags = Records<Sf2Bag>(c, 4, bag);
        } else if (c.tag == "pmod") {
            sf2.presetModulators = Records<Bytes>(c, 10, mod);
        } else if (c.tag == "pgen") {
            sf2.presetGenerators = Records<Sf2Generator>(c, 4, gen);
        } else if (c.tag == "inst") {
            sf2.instruments = Records<Sf2Instrument>(
                c, 22, [&](size_t p) { return Sf2Instrument{Name20(file, p), GetLe16(file, p + 20)}; });
        } else if (c.tag == "ibag") {
            sf2.instrumentBags = Records<Sf2Bag>(c, 4, bag);
        } else if (c.tag == "imod") {
            sf2.instrumentModulators = Records<Bytes>(c, 10, mod);
        } else if (c.tag == "igen") {
            sf2.instrumentGenerators = Records<Sf2Generator>(c, 4, gen);
        } else if (c.tag == "shdr") {
            // 46-byte sample record: name, five 32-bit fields at 20 to 36, an unsigned byte at 40,
            // a signed byte at 41, and 16-bit fields at 42 and 44.
            sf2.samples = Records<Sf2Sample>(c, 46, [&](size_t p) {
                return Sf2Sample{Name20(file, p),
                                 GetLe32(file, p + 20),
                                 GetLe32(file, p + 24),
                                 GetLe32(file, p + 28),
                                 GetLe32(file, p + 32),
                                 GetLe32(file, p + 36),
                                 file.at(p + 40),
                                 static_cast<int8_t>(file.at(p + 41)),
                                 GetLe16(file, p + 42),
                                 GetLe16(file, p + 44)};
            });
        } else {
            throw std::runtime_error("unknown pdta sub-chunk " + c.tag);
        }
        at = c.data + c.size;
    }
}

}  // namespace

// The zone's generators run from its bag's generatorIndex up to the next bag's, so bag + 1 must
// exist; instrumentBags.at throws when it does not. Only the instrument's first bag is read.
std::vector<Sf2Generator> Sf2File::ZoneOf(size_t instrument) const {
    const size_t bag = instruments.at(instrument).bagIndex;
    const size_t first = instrumentBags.at(bag).generatorIndex;
    const size_t last = instrumentBags.at(bag + 1).generatorIndex;
    return std::vector<Sf2Generator>(instrumentGenerators.begin() + static_cast<std::ptrdiff_t>(first),
                                     instrumentGenerators.begin() + static_cast<std::ptrdiff_t>(last));
}

Sf2File ReadSf2(const Bytes& file) {
    Expect(Tag(file, 0) == "RIFF" && Tag(file, 8) == "sfbk", "not a RIFF sfbk file");
    // The RIFF size counts everything after its 8-byte header, so a 1000-byte file must store 992.
    Expect(GetLe32(file, 4) + 8 == file.size(), "RIFF size is not the file length - 8");
    Sf2File sf2;
    std::vector<std::string> lists;
    // Top-level chunks start at 12, after "RIFF", the size and "sfbk".
    for (size_t at = 12; at < file.size();) {
        const Chunk list = ChunkAt(file, at, file.size());
        Expect(list.tag == "LIST", "a top-level chunk that is no LIST");
        const std::string kind = Tag(file, list.data);
        lists.push_back(kind);
        const size_t end = list.data + list.size;
        if (kind == "INFO") {
            for (size_t p = list.data + 4; p < end;) {
                const Chunk c = ChunkAt(file, p, end);
                // INFO chunks other than ifil and INAM are stepped over.
                if (c.tag == "ifil") {
                    Expect(c.size == 4, "ifil size");
                    sf2.versionMajor = GetLe16(file, c.data);
                    sf2.versionMinor = GetLe16(file, c.data + 2);
                } else if (c.tag == "INAM") {
                    sf2.bankName.assign(file.begin() + static_cast<std::ptrdiff_t>(c.data),
                                        file.begin() + static_cast<std::ptrdiff_t>(c.data + c.size));
                }
                p = c.data + c.size;
            }
        } else if (kind == "sdta") {
            const Chunk smpl = ChunkAt(file, list.data + 4, end);
            Expect(smpl.tag == "smpl" && smpl.data + smpl.size == end, "sdta holds exactly one smpl chunk");
            // Reads little-endian pairs; an odd trailing byte is dropped, so a 7-byte smpl gives 3
            // samples.
            for (size_t p = smpl.data; p + 1 < end; p += 2) {
                sf2.pool.push_back(static_cast<int16_t>(GetLe16(file, p)));
            }
        } else if (kind == "pdta") {
            ReadPdta(file, list, sf2);
        }
        at = end;
    }
    // Lists of unknown kind are skipped while walking but fail here, as does any repeat or
    // reordering of the three.
    Expect(lists == std::vector<std::string>{"INFO", "sdta", "pdta"}, "lists other than INFO, sdta, pdta");
    return sf2;
}
