#include "rom/dump_check.h"

#include <algorithm>
#include <vector>


namespace rom {

namespace {

std::array<uint8_t, 4> FirstWord(std::span<const uint8_t> file) {
    std::array<uint8_t, 4> word{};
    std::copy_n(file.begin(), std::min(file.size(), word.size()), word.begin());
    return word;
}

std::optional<CartridgeData> FindCartridgeData(std::span<const uint8_t> file) {
    for (const size_t start : {size_t{0}, kCopierHeaderSize}) {
        if (file.size() < start + CartridgeHeader::kSize) {
            break;
        }
        if (const std::optional<ByteOrder> order = ByteOrderFromMagic(file.subspan(start))) {
            return CartridgeData{*order, start,
                                 CartridgeHeader(NormalisedCopy(file, start, CartridgeHeader::kSize, *order))};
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

Verdict Judge(std::span<const uint8_t> file, const CartridgeData& data, const CartridgeTable& table) {
    const bool thisGame = NamesThisGame(data.header, table) || HoldsThisGamesData(file, data, table);
    if (data.start == kCopierHeaderSize) {
        return thisGame ? Verdict::CopierHeader : Verdict::AnotherGame;
    }
    if (table.Accepts(IdentificationDigest(data.header, static_cast<uint32_t>(file.size())))) {
        return Verdict::Supported;
    }
    if (!thisGame) {
        return Verdict::AnotherGame;
    }
    if (file.size() != kDumpSize) {
        return file.size() > kDumpSize ? Verdict::OverDump : Verdict::Trimmed;
    }
    return Verdict::DamagedOrModified;
}

}  // namespace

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

UnknownDump::UnknownDump(const DumpCheck& check)
    : common::Error("Rom checksum verification failed. Rom is either broken or corrupted"), check_(check) {}

}  // namespace rom
