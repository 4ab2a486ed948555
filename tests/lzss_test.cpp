#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "codec/lzss.h"
#include "support/bytes.h"
#include "support/in_process.h"
#include "support/lz_encoder.h"

namespace {

Bytes Decode(const Bytes& stored, size_t size) {
    Bytes out(size, 0);
    codec::LzssDecode(stored, out);
    return out;
}

TEST(LzssDecode, WorkedExamples) {
    struct Case {
        const char* stored;
        size_t size;
        const char* plain;
    };
    const Case cases[] = {
        // literal, then a 4-byte copy at reach 1, then the terminator
        {"06 41 00 03 00 00", 8, "41 41 41 41 41 00 00 00"},
        // a copy at reach 2 that overlaps its own output
        {"0C 41 42 00 14 00 00", 7, "41 42 41 42 41 42 41"},
        // eight literals, then a fresh flag byte before the ninth item
        {"00 01 02 03 04 05 06 07 08 02 09 FF F0", 9, "01 02 03 04 05 06 07 08 09"},
        // a terminator first leaves the lump zero
        {"01 00 00", 4, "00 00 00 00"},
        // only the low nibble of the second byte marks the terminator
        {"02 41 AB C0", 2, "41 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToHex(Decode(FromHex(c.stored), c.size)), ToHex(FromHex(c.plain))) << c.stored;
    }
}

TEST(LzssDecode, LongestCopyReaches4096BytesBack) {
    Bytes plain(4096 + 16);
    for (size_t i = 0; i < 4096; ++i) {
        plain[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }
    std::copy_n(plain.begin(), 16, plain.begin() + 4096);
    // 4096 literals in 512 groups of eight, then the copy (offset 4095, code 15).
    Bytes stored;
    for (size_t i = 0; i < 4096; ++i) {
        if (i % 8 == 0) {
            stored.push_back(0);
        }
        stored.push_back(plain[i]);
    }
    stored.push_back(0x03);
    stored.insert(stored.end(), {0xFF, 0xFF, 0x00, 0x00});
    EXPECT_EQ(Decode(stored, plain.size()), plain);
}

TEST(LzssDecode, RoundTripsThroughTheEncoder) {
    std::mt19937 random(1);
    for (size_t size : {0u, 1u, 2u, 17u, 300u, 5000u, 70000u}) {
        Bytes plain(size);
        for (size_t i = 0; i < size; ++i) {
            plain[i] = random() % 4 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i / 13);
        }
        EXPECT_EQ(Decode(LzEncode(plain), size), plain) << size;
    }
}

TEST(LzssDecode, MalformedStreamsEndInAnOrderlyError) {
    struct Case {
        const char* stored;
        size_t size;
        const char* message;
    };
    const Case cases[] = {
        {"00 41 42 43", 2, "Lzss_Decode: Overflowed output buffer"},
        {"02 41 00 0F 00 00", 8, "Lzss_Decode: Overflowed output buffer"},
        {"01 00 13", 8, "Lzss_Decode: Copy reaches before the start of the output"},
        {"02 41 00 23", 8, "Lzss_Decode: Copy reaches before the start of the output"},
        {"00 41 42", 8, "Lzss_Decode: Ran past the end of the input"},
        {"01 00", 8, "Lzss_Decode: Ran past the end of the input"},
        {"", 8, "Lzss_Decode: Ran past the end of the input"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FatalMessageOf([&] { Decode(FromHex(c.stored), c.size); }), c.message) << c.stored;
    }
}

}  // namespace
