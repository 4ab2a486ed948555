#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec/huffman.h"
#include "rom/iwad.h"
#include "support/bytes.h"
#include "support/huffman_encoder.h"
#include "support/in_process.h"

namespace {

constexpr size_t kWindowSize = 21903;

// Names the first differing byte instead of printing megabytes.
testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at byte " << (a - actual.begin());
}

// Decodes with `decoder`, whose window the previous lumps left.
Bytes Decode(codec::HuffmanDecoder& decoder, const Bytes& stored, size_t size) {
    Bytes out(size, 0);
    decoder.Decode(stored, out);
    return out;
}

// Decodes as the first lump, from a window of zeros.
Bytes Decode(const Bytes& stored, size_t size) {
    codec::HuffmanDecoder decoder;
    return Decode(decoder, stored, size);
}

// What a stream of items writes, copying byte by byte from the bytes written
// so far (every copy here reaches only into its own stream's bytes).
Bytes Expand(const std::vector<HuffItem>& items) {
    Bytes out;
    for (const HuffItem& item : items) {
        if (const auto* literal = std::get_if<HuffLiteral>(&item)) {
            out.push_back(literal->byte);
            continue;
        }
        const auto& copy = std::get<HuffCopy>(item);
        const size_t from = out.size() - copy.length - copy.offset;
        for (size_t i = 0; i < copy.length; ++i) {
            out.push_back(out[from + i]);
        }
    }
    return out;
}

Bytes RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

// Words, noise and repeats of earlier stretches from near and far (up to
// beyond the window), so that the encoder uses copies of every class.
Bytes MixedData(size_t size, unsigned seed) {
    static constexpr const char* kWords[] = {"STARTAN2", "FLOOR4_8", "SUPPORT3", "-", "DOOR1", "NUKAGE1", "COMPTALL"};
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        switch (random() % 4) {
            case 0: PutName(bytes, kWords[random() % std::size(kWords)], 8); break;
            case 1:
                for (unsigned n = random() % 12 + 1; n > 0; --n) {
                    bytes.push_back(static_cast<uint8_t>(random()));
                }
                break;
            default:
                if (!bytes.empty()) {
                    const size_t reach = random() % std::min<size_t>(bytes.size(), 30000) + 1;
                    const size_t from = bytes.size() - reach;
                    for (size_t i = 0, n = random() % 90 + 3; i < n; ++i) {
                        bytes.push_back(bytes[from + i]);
                    }
                }
                break;
        }
    }
    bytes.resize(size);
    return bytes;
}

TEST(HuffDecode, WorkedExamples) {
    struct Case {
        const char* stored;
        size_t size;
        const char* plain;
    };
    const Case cases[] = {
        // the end symbol's 9-bit code 101110101 in the initial tree
        {"BA 80", 4, "00 00 00 00"},
        // ... whose ninth bit comes from the exhausted input
        {"BA", 2, "00 00"},
        // symbol 65 (010110110), then the end symbol in the tree updated after it
        {"5B 2E A0", 2, "41 00"},
        // Six A, six B, one A: 010110110 00010 010 00 00 1, 001001 0001 0001 11 11
        // 11, 00, then the end symbol 010001110101. Node swaps move A's leaf
        // up to right below the root, then B's after it. The third B's update
        // moves B's leaf from 0001 up to 001, keeps 000 where it is (its
        // count 4 equals its uncle's), then swaps 00 (count 8) with its
        // uncle A at 1 (count 7): B is then coded 11 and the last A 00.
        {"5B 09 04 91 1F C4 75 28", 13, "41 41 41 41 41 41 42 42 42 42 42 42 41"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToHex(Decode(FromHex(c.stored), c.size)), ToHex(FromHex(c.plain))) << c.stored;
    }
    // The encoder's own model writes the same streams.
    EXPECT_EQ(ToHex(HuffEncode({})), "ba80");
    EXPECT_EQ(ToHex(HuffEncode({0x41})), "5b2ea0");
}

// A run of one byte, then others. The first five A (010110110 00010 010 00
// 00) bring its leaf right below the root, where the root's count stays 15
// (A's 6 and 9 on the other side) and each further A, coded by the single
// bit 1, raises only the leaf's own count. The B after 1989 A then recounts
// the root to 1990 + 10, exactly 2000, and every count is halved before B's
// node swaps, each of which recounts from the swapped nodes up to the root;
// after 1990 A the root jumps to 2001 and nothing is halved. Both streams
// decode to the run, B and three bytes 10, but each only in a model that
// halves at exactly that count and recounts as it should: the later codes
// follow from the counts.
TEST(HuffDecode, ARootCountOfExactly2000HalvesEveryCount) {
    struct Case {
        const char* what;
        size_t run;
        const char* suffix;  // after 5B 09 07 and 247 bytes FF
    };
    const Case cases[] = {
        {"the root reaches 2000: halved", 1989, "F9 26 52 C1 1D 40"},
        {"the root passes 2000 without reaching it: kept", 1990, "FC 90 2B D8 0E A0"},
    };
    for (const Case& c : cases) {
        Bytes stored = FromHex("5B 09 07");
        stored.insert(stored.end(), 247, 0xFF);
        const Bytes suffix = FromHex(c.suffix);
        stored.insert(stored.end(), suffix.begin(), suffix.end());
        Bytes plain(c.run, 'A');
        plain.insert(plain.end(), {'B', 0x10, 0x10, 0x10});
        EXPECT_TRUE(SameBytes(Decode(stored, plain.size()), plain)) << c.what;
        // The test encoder's model writes the same stream.
        std::vector<HuffItem> literals;
        for (uint8_t byte : plain) {
            literals.emplace_back(HuffLiteral{byte});
        }
        EXPECT_EQ(ToHex(HuffEncodeItems(literals)), ToHex(stored)) << c.what;
    }
}

// Copies of each class as the first symbol of a lump, in the initial tree
// (the code of symbol s is 629 + s in binary without its leading 1), with
// extra bits least significant first, reading the window a previous lump of
// 21903 bytes left: byte i of it is i mod 251. A copy of length L and offset
// O at the start of a lump reads from window position 21903 - L - O.
TEST(HuffDecode, CopiesOfEachClassReadTheirOffsetFromExtraBitsLeastSignificantFirst) {
    codec::HuffmanDecoder decoder;
    Bytes previous(kWindowSize);
    for (size_t i = 0; i < previous.size(); ++i) {
        previous[i] = static_cast<uint8_t>(i % 251);
    }
    struct Case {
        const char* stored;
        const char* plain;
        const char* what;
    };
    const Case cases[] = {
        // symbol 257 101110110, extra 1000: offset 1, from 21899
        {"BB 40 20", "3E 3F 40", "class 0, length 3, offset 0 + 1"},
        // symbol 320 110110101, extra 100000: offset 17, from 21882
        {"DA C0 75", "2D 2E 2F 30", "class 1, length 4, offset 16 + 1"},
        // symbol 381 111110010, extra 11000000: offset 83, from 21817
        {"F9 60 3D 40", "E7 E8 E9", "class 2, length 3, offset 80 + 3"},
        // symbol 445 0000110010, extra 1000000000: offset 337, from 21561
        {"0C A0 01 D4", "E2 E3 E4 E5 E6", "class 3, length 5, offset 336 + 1"},
        // symbol 505 0001101110, extra 011000000000: offset 1366, from 20534
        {"1B 98 00 75", "CB CC CD", "class 4, length 3, offset 1360 + 6"},
        // symbol 567 0010101100, extra 10000000000000: offset 5457, from 16443
        {"2B 20 00 1D 40", "80 81 82", "class 5, length 3, offset 5456 + 1"},
        // symbol 628 0011101001, extra 14 ones: offset 21839, from 0
        {"3A 7F FF 1D 40",
         "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"
         "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F",
         "class 5, length 64, offset 5456 + 16383"},
        // FB (101110000) and FC (00011), then symbol 259 0011000, extra 0000:
        // from 21900, three bytes of the previous lump and the two just written
        {"B8 0C C0 69", "FB FC 3F 40 41 FB FC", "class 0, length 5, offset 0, across the lumps"},
    };
    for (const Case& c : cases) {
        // Each copy from the same window: the previous lump again first.
        ASSERT_TRUE(SameBytes(Decode(decoder, HuffEncode(previous), previous.size()), previous));
        EXPECT_EQ(ToHex(Decode(decoder, FromHex(c.stored), FromHex(c.plain).size())), ToHex(FromHex(c.plain))) << c.what;
    }
}

TEST(HuffDecode, RoundTripsThroughTheEncoder) {
    struct Case {
        const char* what;
        Bytes plain;
    };
    // One copy symbol repeated: its leaf rises below the root, whose count
    // then lags behind and jumps past 2000 at the next recount (no rescale);
    // a longer run wraps the leaf's count past 32767, and the long tail brings
    // the root back to 2000, halving that negative count.
    const auto runThenMixed = [](size_t runLength, size_t tailLength) {
        Bytes bytes(runLength, 0);
        const Bytes tail = MixedData(tailLength, 9);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {0xFF}},
        {"three equal bytes", {7, 7, 7}},
        {"every byte value", RandomBytes(3000, 1)},
        {"short mixed", MixedData(1000, 2)},
        {"mixed", MixedData(70000, 3)},
        {"long mixed, rescaling many times", MixedData(500000, 4)},
        {"a run passing the rescale count, then mixed", runThenMixed(200'000, 50'000)},
        {"a run wrapping a count, then mixed", runThenMixed(2'200'000, 300'000)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameBytes(Decode(HuffEncode(c.plain), c.plain.size()), c.plain)) << c.what;
    }
}

TEST(HuffDecode, CopiesOfEveryClassReachTheirWholeRange) {
    const Bytes start = RandomBytes(kWindowSize, 5);
    std::vector<HuffItem> items;
    for (uint8_t byte : start) {
        items.emplace_back(HuffLiteral{byte});
    }
    // The first and last offset of each class, with the shortest and the
    // longest copy; the last one starts a whole window back.
    const HuffCopy copies[] = {{3, 0},    {64, 15},    {3, 16},    {10, 79},   {5, 80},    {64, 335},
                               {7, 336},  {64, 1359},  {3, 1360},  {64, 5455}, {3, 5456},  {64, 21839}};
    items.insert(items.end(), std::begin(copies), std::end(copies));
    const Bytes plain = Expand(items);
    EXPECT_TRUE(SameBytes(Decode(HuffEncodeItems(items), plain.size()), plain));
}

TEST(HuffDecode, OutputThatExactlyFillsTheBufferIsAcceptedAndOneMoreByteIsNot) {
    const std::vector<HuffItem> items{HuffLiteral{'A'}, HuffLiteral{'B'}, HuffLiteral{'C'}, HuffCopy{3, 0}};
    const Bytes stored = HuffEncodeItems(items);
    EXPECT_EQ(Decode(stored, 6), FromHex("41 42 43 41 42 43"));
    for (size_t size : {5u, 2u, 0u}) {
        EXPECT_EQ(FatalMessageOf([&] { Decode(stored, size); }), "Overflowed output buffer") << size;
    }
    const Bytes plain = MixedData(40000, 6);
    EXPECT_EQ(FatalMessageOf([&] { Decode(HuffEncode(plain), plain.size() - 1); }), "Overflowed output buffer");
}

TEST(HuffDecode, AnExhaustedInputReadsAsOneBits) {
    struct Outcome {
        Bytes output;
        std::string message;
    };
    const auto decodeFromCleanWindow = [](const Bytes& stored, size_t size) {
        Outcome outcome{Bytes(size, 0), ""};
        outcome.message = FatalMessageOf([&] { codec::HuffmanDecoder().Decode(stored, outcome.output); });
        return outcome;
    };
    // With no input at all the first code is all ones: a copy, which finds no room.
    EXPECT_EQ(decodeFromCleanWindow({}, 0).message, "Overflowed output buffer");
    const Bytes plain = MixedData(3000, 7);
    const Bytes stored = HuffEncode(plain);
    for (size_t cut : {size_t{1}, stored.size() / 3, stored.size() - 1}) {
        const Bytes shortened(stored.begin(), stored.begin() + static_cast<ptrdiff_t>(cut));
        Bytes padded = shortened;
        padded.insert(padded.end(), 16, 0xFF);
        const Outcome expected = decodeFromCleanWindow(padded, plain.size());
        const Outcome actual = decodeFromCleanWindow(shortened, plain.size());
        EXPECT_TRUE(SameBytes(actual.output, expected.output)) << cut;
        EXPECT_EQ(actual.message, expected.message) << cut;
    }
}

TEST(HuffDecode, ALumpStartsWithTheWindowThePreviousLumpLeft) {
    codec::HuffmanDecoder decoder;
    const Bytes first = MixedData(30000, 8);
    ASSERT_TRUE(SameBytes(Decode(decoder, HuffEncode(first), first.size()), first));
    // A stream that opens with a copy reaching a whole window back reads what
    // the first lump wrote at window positions 0 to 63, after it wrapped.
    const Bytes reachBack = HuffEncodeItems({HuffCopy{64, 21839}});
    const Bytes expected(first.begin() + kWindowSize, first.begin() + kWindowSize + 64);
    EXPECT_EQ(Decode(decoder, reachBack, 64), expected);
    // Another decoder starts from zeros.
    EXPECT_EQ(Decode(reachBack, 64), Bytes(64, 0));
}

TEST(HuffLumps, ReadLumpDecodesHuffmanLumpsAndLeavesWhatTheStreamDoesNotWriteZero) {
    const Bytes map = MixedData(60000, 10);
    const Bytes shortPlain = FromHex("01 02 03 04 05 06 07 08 09 0A");
    fixture::RomBuilder builder;
    builder.AddHuffmanLump("MAP01", map).AddStoredLump("EARLY", HuffEncode(shortPlain), 40, true);
    const LoadedGame game(builder.Build().image);
    codec::HuffmanDecoder decoder;

    EXPECT_TRUE(SameBytes(game.iwad().ReadLump("MAP01", decoder), map));
    Bytes expected = shortPlain;
    expected.resize(40, 0);
    EXPECT_EQ(ToHex(game.iwad().ReadLump("EARLY", decoder)), ToHex(expected));
}

}  // namespace
