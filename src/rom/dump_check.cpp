/*
 * Judges a file against a cartridge table and picks the message for a refused one. CheckDump
 * records the file's length and first word. FindCartridgeData then looks for the magic at offset 0
 * or after the copier header, and keeps a normalised copy of the header. Judge runs only when an
 * image is found: it tries the digest over the full length, then over the first kDumpSize bytes,
 * then tells another game from a damaged dump. Judge may shorten the image's size, and the
 * left-out counts read that size.
 */
#include "rom/dump_check.h"

#include <algorithm>
#include <vector>

namespace rom {

namespace {

// Pads with zeros past a file shorter than four bytes, so even a tiny file has a first word for
// RefusalMessage.
std::array<uint8_t, 4> FirstWord(std::span<const uint8_t> file) {
    std::array<uint8_t, 4> word{};
    std::copy_n(file.begin(), std::min(file.size(), word.size()), word.begin());
    return word;
}

std::optional<CartridgeData> FindCartridgeData(std::span<const uint8_t> file) {
    // The bare start is tried first; a file too short for a header at 0 is too short for one after
    // 512 bytes, hence the break.
    for (const size_t start : {size_t{0}, kCopierHeaderSize}) {
        if (file.size() < start + CartridgeHeader::kSize) {
            break;
        }
        if (const std::optional<ByteOrder> order = ByteOrderFromMagic(file.subspan(start))) {
            return CartridgeData{*order, start,
                                 CartridgeHeader(NormalisedCopy(file, start, CartridgeHeader::kSize, *order)),
                                 file.size() - start};
        }
    }
    return std::nullopt;
}

bool NamesThisGame(const CartridgeHeader& header, const CartridgeTable& table) {
    return std::any_of(table.headers.begin(), table.headers.end(), [&](const HeaderIdentity& known) {
        return header.title() == known.title &&
               header.gameCode().substr(0, known.gameCodeWithoutDestination.size()) ==
                   known.gameCodeWithoutDestination;
    });
}

bool HoldsThisGamesData(std::span<const uint8_t> file, const CartridgeData& data, const CartridgeTable& table) {
    return std::any_of(table.revisions.begin(), table.revisions.end(), [&](const CartridgeRevision& revision) {
        const std::vector<uint8_t> magic =
            NormalisedCopy(file, data.start + revision.iwadOffset, kIwadMagic.size(), data.order);
        return std::equal(magic.begin(), magic.end(), kIwadMagic.begin(), kIwadMagic.end());
    });
}

// Files are read below 2 GiB, so every length fits the digest's 32 bits.
bool Accepted(const CartridgeData& data, size_t length, const CartridgeTable& table) {
    return table.Accepts(IdentificationDigest(data.header, static_cast<uint32_t>(length)));
}

Verdict Judge(std::span<const uint8_t> file, CartridgeData& data, const CartridgeTable& table) {
    if (Accepted(data, data.size, table)) {
        return Verdict::Supported;
    }
    // Only an image longer than a dump can be an over-dump; size then shrinks so that exactly the
    // digest's bytes convert.
    if (data.size > kDumpSize && Accepted(data, kDumpSize, table)) {
        data.size = kDumpSize;
        return Verdict::Supported;
    }
    // Either a known header or the IWAD magic at some revision's offset marks this game; with no
    // known headers, only the magic counts.
    if (!NamesThisGame(data.header, table) && !HoldsThisGamesData(file, data, table)) {
        return Verdict::AnotherGame;
    }
    if (data.size != kDumpSize) {
        return data.size > kDumpSize ? Verdict::OverDump : Verdict::Trimmed;
    }
    return Verdict::DamagedOrModified;
}

// A file with no cartridge image whose first word is the magic in none of
// the orders is no cartridge image at all; anything else is at least one
// that the identification refuses.
const char* RefusalMessage(const DumpCheck& check) {
    if (!check.cartridge && !ByteOrderFromMagic(check.firstWord)) {
        return "RIvo_RomOpen: Not a valid n64 rom..";
    }
    return "Rom checksum verification failed. Rom is either broken or corrupted";
}

}  // namespace

size_t DumpCheck::CopierHeaderLeftOut() const {
    return cartridge ? cartridge->start : 0;
}

size_t DumpCheck::SurplusLeftOut() const {
    // The file's length less the copier header and the judged size, which is zero unless an
    // over-dump was cut to kDumpSize.
    return cartridge ? size - cartridge->start - cartridge->size : 0;
}

DumpCheck CheckDump(std::span<const uint8_t> file, const CartridgeTable& table) {
    DumpCheck check;
    check.size = file.size();
    check.firstWord = FirstWord(file);
    check.cartridge = FindCartridgeData(file);
    if (check.cartridge) {
        check.verdict = Judge(file, *check.cartridge, table);
    }
    return check;
}

UnknownDump::UnknownDump(const DumpCheck& check) : common::Error(RefusalMessage(check)), check_(check) {}

}  // namespace rom
