/*
 * Parses an IWAD held in memory into its lumps and looks lumps up by name. ReadWad demands a tight
 * layout: the 12-byte header, lumps back to back from offset 12, each padded with zeros to a
 * multiple of 4, and the 16-byte directory entries ending the file. Any gap or mismatch throws a
 * runtime_error. Lookups scan linearly.
 */
#include "support/wad_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

std::vector<std::string> WadFile::Names() const {
    std::vector<std::string> names;
    for (const WadLump& lump : lumps) {
        names.push_back(lump.name);
    }
    return names;
}

size_t WadFile::IndexOf(const std::string& name) const {
    const auto found = std::find_if(lumps.begin(), lumps.end(), [&](const WadLump& l) { return l.name == name; });
    if (found == lumps.end()) {
        throw std::runtime_error("no lump " + name);
    }
    return static_cast<size_t>(found - lumps.begin());
}

// Counts first, so a duplicate name throws instead of silently returning the first match; IndexOf
// then locates the single one.
const WadLump& WadFile::Lump(const std::string& name) const {
    const size_t count = static_cast<size_t>(
        std::count_if(lumps.begin(), lumps.end(), [&](const WadLump& l) { return l.name == name; }));
    if (count != 1) {
        throw std::runtime_error("expected one lump " + name + ", found " + std::to_string(count));
    }
    return lumps[IndexOf(name)];
}

WadFile ReadWad(const Bytes& file) {
    auto fail = [](const std::string& why) { throw std::runtime_error("bad IWAD: " + why); };
    if (file.size() < 12 || std::string(file.begin(), file.begin() + 4) != "IWAD") {
        fail("header");
    }
    const uint32_t count = GetLe32(file, 4);
    const uint32_t directory = GetLe32(file, 8);
    // The sum is computed in 64 bits so that a huge count cannot wrap around and pass.
    if (uint64_t{directory} + uint64_t{count} * 16 != file.size()) {
        fail("the directory does not end the file");
    }
    WadFile wad;
    uint32_t expected = 12;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = directory + size_t{i} * 16;
        const uint32_t position = GetLe32(file, at);
        const uint32_t size = GetLe32(file, at + 4);
        std::string name(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                         file.begin() + static_cast<std::ptrdiff_t>(at + 16));
        // A name is cut at its first zero byte; a full 8-byte name has none.
        name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
        if (position != expected) {
            fail("lump " + name + " is not where the previous one ends");
        }
        // A size of 5 pads to 8, so bytes 5 to 7 must be zero. file.at throws if the padding would
        // run past the file.
        const uint32_t raised = (size + 3) & ~3u;
        for (uint32_t pad = size; pad < raised; ++pad) {
            if (file.at(position + pad) != 0) {
                fail("non-zero padding after " + name);
            }
        }
        WadLump lump;
        lump.name = name;
        lump.position = static_cast<int32_t>(position);
        lump.data.assign(file.begin() + position, file.begin() + position + size);
        wad.lumps.push_back(std::move(lump));
        expected = position + raised;
    }
    // The last lump's padded end must reach the directory exactly.
    if (expected != directory) {
        fail("the data does not end at the directory");
    }
    return wad;
}
