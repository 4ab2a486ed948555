/*
 * Checks the MD5 class against the RFC 1321 test suite, checks the bytes its integer and string
 * helpers feed, and checks that splitting input across Update calls gives the same digest as a
 * single call. Each digest comes from a fresh Md5 fed through Update and read once with Finish.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/md5.h"
#include "support/bytes.h"

namespace {

std::string DigestHex(std::string_view message) {
    common::Md5 md5;
    // The characters are fed as raw bytes, without a terminator, so the empty string digests zero
    // bytes.
    md5.Update({reinterpret_cast<const uint8_t*>(message.data()), message.size()});
    return common::ToHex(md5.Finish());
}

TEST(Md5, MatchesTheTestSuiteOfRfc1321) {
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, expected] : suite) {
        EXPECT_EQ(DigestHex(message), expected) << '"' << message << '"';
    }
}

TEST(Md5, FeedsIntegersMostSignificantByteFirstAndStringsWithTheirTerminator) {
    common::Md5 a;
    a.UpdateInt(1);
    a.UpdateString("");
    a.UpdateString("xy");

    // UpdateInt(1) feeds 00 00 00 01, UpdateString("") feeds a single 0, and "xy" feeds 'x', 'y',
    // 0.
    const Bytes raw = {0, 0, 0, 1, 0, 'x', 'y', 0};
    common::Md5 b;
    b.Update(raw);
    EXPECT_EQ(a.Finish(), b.Finish());
}

// A message fed in pieces that straddle the 64-byte blocks digests as the
// whole does.
TEST(Md5, PiecesAcrossBlockBoundariesDigestAsTheWhole) {
    Bytes message(1000);
    for (size_t i = 0; i < message.size(); ++i) {
        message[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    common::Md5 whole;
    whole.Update(message);
    common::Md5 pieces;
    // The piece sizes run 1, 4, 13, 40, 24, 73, ..., ending at offsets 1, 5, 18, 58, 82, 155, so
    // pieces straddle the 64-byte blocks. The min trims the last piece to the bytes that remain.
    for (size_t at = 0, step = 1; at < message.size(); at += step, step = step * 3 % 97 + 1) {
        pieces.Update(std::span(message).subspan(at, std::min(step, message.size() - at)));
    }
    EXPECT_EQ(pieces.Finish(), whole.Finish());
}

}  // namespace
