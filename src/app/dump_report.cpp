/*
 * Turns a rom::DumpCheck into text. VerdictLine picks one sentence per verdict, built from small
 * phrase helpers, and PrintDumpReport prints the labelled report lines, ending with that verdict.
 * LeftOut words what a conversion drops, in two verb forms, and is shared by a supported dump's
 * verdict and LeftOutLine. Header text passes through Printable, so any byte shows as ASCII.
 */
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
        // The backslash is escaped too, so a literal backslash in a title cannot be mistaken for
        // an escape; byte 0x07, for example, becomes \x07.
        if (c >= 0x20 && c <= 0x7E && c != '\\') {
            shown += c;
        } else {
            // Four characters and the terminator.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<uint8_t>(c));
            shown += escaped;
        }
    }
    return shown;
}

std::string HexBytes(std::span<const uint8_t> bytes) {
    std::string hex;
    for (const uint8_t byte : bytes) {
        char digits[4];
        // A space goes before every byte but the first, so {0x80, 0x37} gives "80 37"; the buffer
        // holds the space, two digits and the terminator.
        std::snprintf(digits, sizeof digits, "%s%02x", hex.empty() ? "" : " ", byte);
        hex += digits;
    }
    return hex;
}

std::string RegionCode(const rom::CartridgeHeader& header) {
    // The region is a single byte and is shown through Printable, like the other header text.
    return Printable(std::string(1, static_cast<char>(header.region())));
}

std::string RegionAndRevision(const rom::CartridgeHeader& header) {
    return "region " + RegionCode(header) + ", revision " + std::to_string(header.revision());
}

// With a dump size of 8388608 bytes this is 8.
constexpr uint32_t kDumpMebibytes = rom::kDumpSize >> 20;

std::string SizeAgainstKnownDumps(size_t size) {
    return std::to_string(size) + " bytes where its dumps have " + std::to_string(rom::kDumpSize) + " (" +
           std::to_string(kDumpMebibytes) + " MiB)";
}


// The article of a number as it is read out: "an" for eight, eleven and
// eighteen (and their thousands and millions), "a" for the others.
const char* ArticleOf(const std::string& digits) {
    // When the digit count modulo 3 is 2, the leading group has two digits. So "11534336" (8
    // digits) reads as eleven million and takes "an", while "118" reads as one hundred eighteen
    // and takes "a".
    const bool elevenOrEighteen = (digits.starts_with("11") || digits.starts_with("18")) && digits.size() % 3 == 2;
    // A leading 8 is read as eight or eighty-something, so "8389120" takes "an".
    return digits.front() == '8' || elevenOrEighteen ? "an" : "a";
}

// What a conversion leaves out, as the end of a sentence whose verb `leaves`
// and `uses` are given in the form the sentence needs.
std::string LeftOut(size_t copierHeader, size_t surplus, const char* leaves, const char* uses) {
    std::string text;
    if (copierHeader != 0) {
        text = std::string(leaves) + " a " + std::to_string(copierHeader) + "-byte copier header";
    }
    if (surplus != 0) {
        // The over-dump's size is the dump size plus the surplus.
        const std::string size = std::to_string(rom::kDumpSize + surplus);
        const std::string overDump = size + "-byte over-dump";
        // With both parts present, the result reads "leaves out a 512-byte copier header and uses
        // the first N bytes of the M-byte over-dump behind it". With only a surplus, it reads
        // "uses the first N bytes of an M-byte over-dump", with the article chosen from M.
        text += (text.empty() ? "" : " and ") + std::string(uses) + " the first " + std::to_string(rom::kDumpSize) +
                " bytes of " + (text.empty() ? ArticleOf(size) + (" " + overDump) : "the " + overDump + " behind it");
    }
    return text;
}

std::string Supported(const rom::DumpCheck& check) {
    std::string verdict = "a supported dump: " + RegionAndRevision(check.cartridge->header);
    const std::string leftOut =
        LeftOut(check.CopierHeaderLeftOut(), check.SurplusLeftOut(), "leaves out", "uses");
    // Nothing is appended when the file is converted whole.
    if (!leftOut.empty()) {
        verdict += "; the conversion " + leftOut;
    }
    return verdict;
}

// "this game", and where its image stands when a copier header is in front.
std::string ThisGame(const rom::CartridgeData& data) {
    return data.start == 0 ? "this game" : "this game behind a " + std::to_string(data.start) + "-byte copier header";
}

std::string NotACartridge(const rom::DumpCheck& check) {
    // The file is too short to hold a header, so its first word is not shown.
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

std::string OverDump(const rom::CartridgeData& data) {
    return ThisGame(data) + ", but an over-dump whose first " + std::to_string(kDumpMebibytes) +
           " MiB match no known dump: " + SizeAgainstKnownDumps(data.size) +
           "; damaged, modified, or a revision not supported";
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
    // Only a copier header of exactly kCopierHeaderSize bytes is named, and the wording says 512
    // bytes.
    if (check.cartridge->start == rom::kCopierHeaderSize) {
        order += ", after a 512-byte copier header";
    }
    return order;
}

}  // namespace

std::string VerdictLine(const rom::DumpCheck& check) {
    // A missing cartridge is treated as not a cartridge whatever the verdict says, so the
    // dereference below never meets a null pointer.
    if (check.verdict == rom::Verdict::NotACartridge || !check.cartridge) {
        return NotACartridge(check);
    }
    const rom::CartridgeData& data = *check.cartridge;
    switch (check.verdict) {
        // This case is handled above. It breaks to the final return, which also covers any value
        // outside the listed verdicts.
        case rom::Verdict::NotACartridge:
            break;
        case rom::Verdict::Supported:
            return Supported(check);
        case rom::Verdict::AnotherGame:
            return AnotherGame(data.header);
        case rom::Verdict::OverDump:
            return OverDump(data);
        case rom::Verdict::Trimmed:
            return ThisGame(data) + ", but trimmed: " + SizeAgainstKnownDumps(data.size) + "; make a whole dump";
        case rom::Verdict::DamagedOrModified:
            return ThisGame(data) +
                   ", but its header matches no known dump: damaged, modified, or a revision not supported";
    }
    return NotACartridge(check);
}

std::string LeftOutLine(size_t copierHeader, size_t surplus) {
    std::string line = LeftOut(copierHeader, surplus, "leaving out", "using");
    // An empty result means nothing is left out and is returned as it is.
    if (!line.empty()) {
        // Capitalizes the first letter. Both verbs passed here start in lower case, so "leaving
        // out" becomes "Leaving out".
        line.front() = static_cast<char>(line.front() - 'a' + 'A');
    }
    return line;
}

void PrintDumpReport(const rom::DumpCheck& check, std::span<const uint8_t> file, const std::string& path,
                     common::Log& log) {
    common::Md5 md5;
    // The digest covers the whole file as stored, with any copier header and surplus included.
    md5.Update(file);
    PrintDumpReport(check, md5.Finish(), path, log);
}

void PrintDumpReport(const rom::DumpCheck& check, const common::Md5Digest& md5, const std::string& path,
                     common::Log& log) {
    log.Printf("File:       %s", path.c_str());
    log.Printf("Size:       %zu bytes", check.size);
    log.Printf("MD5:        %s", common::ToHex(md5).c_str());
    log.Printf("Byte order: %s", ByteOrderLine(check).c_str());
    // The header lines appear only when a cartridge image was found.
    if (check.cartridge) {
        const rom::CartridgeHeader& header = check.cartridge->header;
        log.Printf("Title:      \"%s\"", Printable(header.title()).c_str());
        log.Printf("Game code:  %s", Printable(header.gameCode()).c_str());
        log.Printf("Region:     %s", RegionCode(header).c_str());
        log.Printf("Revision:   %u", unsigned{header.revision()});
    }
    log.Printf("Verdict:    %s", VerdictLine(check).c_str());
}

}  // namespace app
