#pragma once

// The dump checker: what a file meant to be a dump of the game's cartridge
// really is. It examines the file as it was read and gives one verdict: a
// supported dump, or the likeliest reason why it is not one.
//
// A file holds a cartridge image when the cartridge's first word, 80 37 12
// 40, stands in one of the three byte orders (ByteOrderFromMagic) at its
// start, or after a 512-byte copier header, with the 64-byte header behind it.
//
// The image is this game's when either
//   - its header's title and game code (but for the destination, which is
//     the region code) are those of a header the table knows
//     (CartridgeTable::headers), or
//   - the embedded IWAD's magic "IWAD" lies at the IWAD offset of one of the
//     table's revisions, counted from the start of the cartridge data, in
//     cartridge byte order.
// The second rule serves a table that knows no header, as the product's
// does: whatever the header says, the game's data lies where its dumps keep
// it. Neither rule claims more than that.
//
// The checks, in this order; the first that applies gives the verdict:
//   1. no cartridge image at the start or after 512 bytes   NotACartridge
//   2. the image after 512 bytes, this game's               CopierHeader
//      the image after 512 bytes, another game's            AnotherGame
//   3. the identification digest (header and length) is accepted   Supported
//   4. not this game's                                      AnotherGame
//   5. longer than every known dump (kDumpSize)             OverDump
//      shorter                                              Trimmed
//   6. otherwise: header or length unlike every known dump  DamagedOrModified
// A supported dump is one the converter accepts; the identification covers
// its header and length, not its contents (the whole file's MD5 is what dump
// lists give for that).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/error.h"
#include "rom/cartridge_header.h"
#include "rom/cartridge_table.h"

namespace rom {

inline constexpr size_t kCopierHeaderSize = 512;

enum class Verdict {
    Supported,
    NotACartridge,
    CopierHeader,
    AnotherGame,
    OverDump,
    Trimmed,
    DamagedOrModified,
};

// The cartridge image found in a file.
struct CartridgeData {
    ByteOrder order;         // as the file stores it
    size_t start;            // 0, or kCopierHeaderSize after a copier header
    CartridgeHeader header;  // in cartridge order, title upper-cased
};

struct DumpCheck {
    size_t size = 0;                     // the file's length in bytes
    std::array<uint8_t, 4> firstWord{};  // its first four bytes (zeros past its end)
    std::optional<CartridgeData> cartridge;
    Verdict verdict = Verdict::NotACartridge;
};

DumpCheck CheckDump(std::span<const uint8_t> file, const CartridgeTable& table);

// What LoadCartridge throws when the identification refuses a dump: the
// refusal's message, and what the checker makes of the file.
class UnknownDump : public common::Error {
public:
    explicit UnknownDump(const DumpCheck& check);
    const DumpCheck& check() const { return check_; }

private:
    DumpCheck check_;
};

}  // namespace rom
