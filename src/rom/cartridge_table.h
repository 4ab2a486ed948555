#pragma once

// The cartridges the converter knows: the identification digests of the
// accepted dumps, per revision of the cartridge where its game data lies and
// which rows of the graphics tables are its, and the headers of the game's
// dumps where they are known. A new revision is one more row here. The
// converter accepts the ten known dumps; the test executable passes a table
// that also holds four synthetic fixture images.

#include <cstdint>
#include <span>
#include <string_view>

#include "common/md5.h"

namespace rom {

struct CartridgeRevision {
    char region;          // the header's region code at 0x3E: 'E', 'J' or 'P'
    uint8_t revision;     // the header's revision at 0x3F
    uint32_t iwadOffset;  // where the embedded IWAD starts in the image
    // The letter that marks this revision's rows in the graphics tables:
    // the region code for revision 0, 'X' for revision 1 of region 'E'.
    char tableLetter;
};

// How a dump's header names its game: the title as CartridgeHeader holds it
// (upper-cased, up to its first zero byte) and the first three characters of
// its game code (category and unique code). The game code's last character,
// its destination, is the region code and differs between the game's dumps.
struct HeaderIdentity {
    std::string_view title;
    std::string_view gameCodeWithoutDestination;
};

// The first four bytes of the embedded IWAD, at a revision's iwadOffset.
inline constexpr std::string_view kIwadMagic = "IWAD";

// Every known dump of the game is this long.
inline constexpr uint32_t kDumpSize = 8 * 1024 * 1024;

struct CartridgeTable {
    // A dump is accepted when the digest of its identification message is
    // one of these. The message covers the header's region and revision, so
    // every accepted dump belongs to one revision below.
    std::span<const common::Md5Digest> digests;
    std::span<const CartridgeRevision> revisions;
    // The headers of the game's dumps, where they are known. A digest cannot
    // be turned back into the header it was made from, so a table may know
    // none; the dump checker then knows the game by its contents alone.
    std::span<const HeaderIdentity> headers = {};

    bool Accepts(const common::Md5Digest& digest) const;
    const CartridgeRevision* FindRevision(uint8_t region, uint8_t revision) const;
};

// Whether a graphics table row marked with `letters` ("EPJX", "J", "PJ",
// "PJX") belongs to the revision.
bool RowBelongsTo(std::string_view letters, const CartridgeRevision& revision);

// The ten known dumps of the game.
const CartridgeTable& ProductCartridges();

// The product's table and the four fixture images of the end-to-end tests:
// linked into the test executable only.
const CartridgeTable& FixtureCartridges();

}  // namespace rom
