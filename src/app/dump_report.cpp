#include "app/dump_report.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/md5.h"

namespace app {

namespace {

// Printable ASCII as it is; any other byte, and the backslash, as \xNN.
std::string Printable(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if (c >= 0x20 && c <= 0x7E && c != '\\') {
            shown += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<uint8_t>(c));
            shown += escaped;
        }
    }
    return shown;
}

// The path as a shell reads it back: in single quotes unless it is plain.
std::string ShellWord(const std::string& path) {
    constexpr std::string_view kPlain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+-";
    if (!path.empty() && path.front() != '-' && path.find_first_not_of(kPlain) == std::string::npos) {
        return path;
    }
    std::string quoted = "'";
    for (const char c : path) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string HexBytes(std::span<const uint8_t> bytes) {
    std::string hex;
    for (const uint8_t byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%s%02x", hex.empty() ? "" : " ", byte);
        hex += digits;
    }
    return hex;
}

std::string RegionCode(const rom::CartridgeHeader& header) {
    return Printable(std::string(1, static_cast<char>(header.region())));
}

std::string RegionAndRevision(const rom::CartridgeHeader& header) {
    return "region " + RegionCode(header) + ", revision " + std::to_string(header.revision());
}

constexpr uint32_t kDumpMebibytes = rom::kDumpSize >> 20;

std::string SizeAgainstKnownDumps(size_t size) {
    return std::to_string(size) + " bytes where its dumps have " + std::to_string(rom::kDumpSize) + " (" +
           std::to_string(kDumpMebibytes) + " MiB)";
}

std::string OverDump(size_t size, const std::string& path) {
    return "this game, but an over-dump: " + SizeAgainstKnownDumps(size) + "; its first " +
           std::to_string(kDumpMebibytes) + " MiB may be the dump (head -c " + std::to_string(rom::kDumpSize) + " " +
           ShellWord(path) + " > cut.z64)";
}

std::string NotACartridge(const rom::DumpCheck& check) {
    if (check.size < rom::CartridgeHeader::kSize) {
        return "not an N64 cartridge image: " + std::to_string(check.size) +
               " bytes, shorter than a cartridge header (64 bytes)";
    }
    return "not an N64 cartridge image: it begins with " + HexBytes(check.firstWord) +
           ", which is 80 37 12 40 in none of the three byte orders";
}

std::string AnotherGame(const rom::CartridgeHeader& header) {
    return "another game: its header names \"" + Printable(header.title()) + "\" (game code " +
           Printable(header.gameCode()) + "), and this game's data is not where its dumps keep it";
}

std::string ByteOrderLine(const rom::DumpCheck& check) {
    if (!check.cartridge) {
        return "none (no cartridge image found)";
    }
    std::string order;
    switch (check.cartridge->order) {
        case rom::ByteOrder::Cartridge: order = "big-endian"; break;
        case rom::ByteOrder::Swapped16: order = "16-bit byte-swapped"; break;
        case rom::ByteOrder::Reversed32: order = "32-bit word-swapped"; break;
    }
    if (check.cartridge->start == rom::kCopierHeaderSize) {
        order += ", after a 512-byte copier header";
    }
    return order;
}

}  // namespace

std::string VerdictLine(const rom::DumpCheck& check, const std::string& path) {
    switch (check.verdict) {
        case rom::Verdict::NotACartridge:
            break;
        case rom::Verdict::Supported:
            return "a supported dump: " + RegionAndRevision(check.cartridge->header);
        case rom::Verdict::CopierHeader:
            return "this game, with a 512-byte copier header in front: remove it (tail -c +513 " + ShellWord(path) +
                   " > stripped.z64) and try that file";
        case rom::Verdict::AnotherGame:
            return AnotherGame(check.cartridge->header);
        case rom::Verdict::OverDump:
            return OverDump(check.size, path);
        case rom::Verdict::Trimmed:
            return "this game, but trimmed: " + SizeAgainstKnownDumps(check.size) + "; make a whole dump";
        case rom::Verdict::DamagedOrModified:
            return "this game, but its header matches no known dump: damaged, modified, or a revision not supported";
    }
    return NotACartridge(check);
}

void PrintDumpReport(const rom::DumpCheck& check, std::span<const uint8_t> file, const std::string& path,
                     common::Log& log) {
    common::Md5 md5;
    md5.Update(file);
    log.Printf("File:       %s", path.c_str());
    log.Printf("Size:       %zu bytes", check.size);
    log.Printf("MD5:        %s", common::ToHex(md5.Finish()).c_str());
    log.Printf("Byte order: %s", ByteOrderLine(check).c_str());
    if (check.cartridge) {
        const rom::CartridgeHeader& header = check.cartridge->header;
        log.Printf("Title:      \"%s\"", Printable(header.title()).c_str());
        log.Printf("Game code:  %s", Printable(header.gameCode()).c_str());
        log.Printf("Region:     %s", RegionCode(header).c_str());
        log.Printf("Revision:   %u", unsigned{header.revision()});
    }
    log.Printf("Verdict:    %s", VerdictLine(check, path).c_str());
}

}  // namespace app
