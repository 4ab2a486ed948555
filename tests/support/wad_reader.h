#pragma once

// An independent reader of IWAD files, for checking the converter's output.

#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"

struct WadLump {
    std::string name;
    int32_t position = 0;
    Bytes data;
};

struct WadFile {
    std::vector<WadLump> lumps;

    std::vector<std::string> Names() const;
    // The lump with this name; throws when there is none or several.
    const WadLump& Lump(const std::string& name) const;
    // The index of the lump with this name; throws when absent.
    size_t IndexOf(const std::string& name) const;
};

// Parses an IWAD and checks its layout: header, 4-byte padding of the data
// blocks with zero bytes, positions of size-0 lumps, directory at the end.
// Throws std::runtime_error on any departure.
WadFile ReadWad(const Bytes& file);
