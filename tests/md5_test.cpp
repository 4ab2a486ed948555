#include <gtest/gtest.h>

#include <string>

#include "rom/md5.h"
#include "support/bytes.h"

namespace {

std::string DigestHex(std::string_view message) {
    Md5Context context;
    Md5_Init(context);
    Md5_Update(context, reinterpret_cast<const uint8_t*>(message.data()), static_cast<uint32_t>(message.size()));
    const Md5Digest digest = Md5_Final(context);
    return ToHex(Bytes(digest.begin(), digest.end()));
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
    Md5Context a;
    Md5_Init(a);
    Md5_UpdateInt(a, 1);
    Md5_UpdateString(a, "");
    Md5_UpdateString(a, "xy");
    const Md5Digest viaHelpers = Md5_Final(a);

    const Bytes raw = {0, 0, 0, 1, 0, 'x', 'y', 0};
    Md5Context b;
    Md5_Init(b);
    Md5_Update(b, raw.data(), static_cast<uint32_t>(raw.size()));
    EXPECT_EQ(viaHelpers, Md5_Final(b));
}

TEST(Md5, UpdatesAreIgnoredWhileDigestingIsSwitchedOff) {
    Md5Context first;
    Md5_Init(first);
    Md5_UpdateString(first, "abc");
    Md5Context second = first;
    Md5_Final(first);  // switches digesting off for every context
    EXPECT_FALSE(Md5_DigestingEnabled());

    Md5_UpdateString(second, "more");
    Md5_UpdateInt(second, 7);
    const Md5Digest unchanged = Md5_Final(second);

    Md5Context reference;
    Md5_Init(reference);
    Md5_UpdateString(reference, "abc");
    EXPECT_EQ(unchanged, Md5_Final(reference));
}

}  // namespace
