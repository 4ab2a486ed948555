#pragma once

// The dump checker: what a file meant to be a dump of the game's cartridge
// really is. It examines the file as it was read and gives one verdict: a
// supported dump, or the likeliest reason why it is not one. Its verdict is
// also what a conversion goes by (rom/cartridge.h): what it calls supported
// converts, and everything else is refused.
//
// A file holds a cartridge image when the cartridge's first word, 80 37 12
// 40, stands in one of the three byte orders (ByteOrderFromMagic) at its
// start, or after a 512-byte copier header, with the 64-byte header behind it.
// The name a file is stored under plays no part.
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
//   1. no cartridge image at the start or after 512 bytes     NotACartridge
//   2. the identification digest (header and the length of the image, from
//      its start to the end of the file) is accepted          Supported
//   3. the image is longer than a dump, and the digest of its first
//      kDumpSize bytes is accepted: an over-dump              Supported
//   4. not this game's                                        AnotherGame
//   5. longer than every known dump (kDumpSize)               OverDump
//      shorter                                                Trimmed
//   6. otherwise: header or length unlike every known dump    DamagedOrModified
// A supported dump behind a copier header, or at the start of an over-dump,
// is proven by the same digest as a bare one, so a conversion leaves the
// header and the surplus out and converts exactly the image the digest
// covers. Nothing else is guessed: the identification covers a dump's
// header and length, not its contents (the whole file's MD5 is what dump
// lists give for that).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/error.h"
#include "rom/cartridge_header.h"
#include "rom/cartridge_table.h"

namespace rom {

inline constexpr size_t kCopierHeaderSize = 512;

// The extensions dump files customarily carry: one for each byte order, and
// two for any. Only a file chooser shows them; the converter reads any name.
inline constexpr std::array<std::string_view, 5> kCustomaryExtensions = {".z64", ".n64", ".v64", ".bin", ".rom"};

enum class Verdict {
    Supported,
    NotACartridge,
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
    // The bytes from `start` that the verdict is about: of a supported dump,
    // those its digest covers (kDumpSize of an over-dump); otherwise all
    // that follow `start`.
    size_t size;
};

struct DumpCheck {
    size_t size = 0;                     // the file's length in bytes
    std::array<uint8_t, 4> firstWord{};  // its first four bytes (zeros past its end)
    std::optional<CartridgeData> cartridge;
    Verdict verdict = Verdict::NotACartridge;

    // What a conversion of a supported dump leaves out: the copier header's
    // bytes, and the bytes of an over-dump beyond the dump.
    size_t CopierHeaderLeftOut() const;
    size_t SurplusLeftOut() const;
};

DumpCheck CheckDump(std::span<const uint8_t> file, const CartridgeTable& table);

// What LoadCartridge throws when it refuses a file that is no supported
// dump: the refusal's message, and what the checker makes of the file.
class UnknownDump : public common::Error {
public:
    explicit UnknownDump(const DumpCheck& check);
    const DumpCheck& check() const { return check_; }

private:
    DumpCheck check_;
};

}  // namespace rom
