#pragma once

// The output IWAD, built one lump at a time.
//
// File layout (little-endian):
//   0   "IWAD"
//   4   signed 32-bit lump count
//   8   signed 32-bit directory offset: 12 + the sum of the lumps' raised sizes
//   12  the data of every lump of size > 0, in lump order, each raised to a
//       multiple of 4 with zero bytes
//   then the directory: per lump its position (for a size-0 lump, where the
//   next lump's data starts), its own size and its 8-byte name, zero-filled
//   after a shorter name, bit 7 of the first byte clear.
//
// The CHECKSUM lump near the end is the MD5 digest of the list of lumps
// before it: per lump its name and a zero byte, its index and its size (both
// 32-bit, most significant byte first).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/log.h"
#include "common/md5.h"
#include "common/output_sink.h"

namespace wad {

class IwadBuilder {
public:
    // Prints "Adding Lump: %s..." for every lump added, and hands `sink` the
    // file's bytes as each lump is added: the header's place first, filled
    // in by Finish. The log and the sink must outlive the builder.
    IwadBuilder(common::Log& log, common::OutputSink& sink);

    // Appends a lump under at most the first 8 characters of `name`. Fails
    // when the directory is full (4096 lumps) or the file would reach 2 GiB.
    void AddLump(std::string_view name, std::vector<uint8_t> data);
    void AddMarker(std::string_view name) { AddLump(name, {}); }

    // Appends "CHECKSUM", the digest of every lump added so far, the marker
    // "ENDOFWAD" and the directory, fills in the header and completes the
    // sink's file. The builder is spent.
    void Finish();

private:
    struct Entry {
        int32_t position;
        int32_t size;
        std::array<char, 8> name;
    };

    common::Log& log_;
    common::OutputSink& sink_;
    common::Md5 checksum_;
    std::vector<Entry> directory_;
    int32_t position_;
};

}  // namespace wad
