/*
 * Computes MD5 piece by piece. Absorb keeps a running byte count and a 64-byte buffer, and hands
 * each full block to Transform, which unpacks sixteen little-endian words and runs the 64 steps
 * unrolled through templates. Update, UpdateInt and UpdateString all feed Absorb. Finish sends the
 * padding and the bit length down the same path before reading the state out, so nothing may be
 * fed after it.
 */
#include "common/md5.h"

#include <algorithm>
#include <cstring>

namespace common {

namespace {

constexpr uint32_t kSineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts: one row per round, one column per step modulo 4.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n is always between 4 and 23 here, so neither shift reaches 32.
constexpr uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The function of each of the four rounds of 16 steps, written with one
// operation fewer than RFC 1321's F and G.
template <int kRound>
constexpr uint32_t Mix(uint32_t b, uint32_t c, uint32_t d) {
    if constexpr (kRound == 0) {
        // Where a bit of b is 1, the mask keeps c ^ d and d cancels, leaving c; where it is 0, the
        // result is d.
        return d ^ (b & (c ^ d));  // (b & c) | (~b & d)
    } else if constexpr (kRound == 1) {
        return c ^ (d & (b ^ c));  // (d & b) | (~d & c)
    } else if constexpr (kRound == 2) {
        return b ^ c ^ d;
    } else {
        return c ^ (b | ~d);
    }
}

// The message word that step kStep reads.
template <int kStep>
constexpr int WordOf() {
    switch (kStep / 16) {
        case 0: return kStep;
        // For example, step 17 reads word (85 + 1) % 16 = 6, step 33 reads (99 + 5) % 16 = 8, and
        // step 49 reads 343 % 16 = 7.
        case 1: return (5 * kStep + 1) % 16;
        case 2: return (3 * kStep + 5) % 16;
        default: return (7 * kStep) % 16;
    }
}

// Steps kStep to 63, each as its own code: the compiler sees every
// constant, and the four state words rotate through the arguments instead of
// being moved.
template <int kStep>
inline void Steps(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* words) {
    if constexpr (kStep < 64) {
        a = b + RotateLeft(a + Mix<kStep / 16>(b, c, d) + kSineTable[kStep] + words[WordOf<kStep>()],
                           kShifts[kStep / 16][kStep % 4]);
        // The new value of a becomes the next step's b, and the old d becomes its a. After 64
        // steps, a multiple of four, each name again holds its own state word.
        Steps<kStep + 1>(d, a, b, c, words);
    }
}

// Processes whole 64-byte blocks.
void Transform(uint32_t state[4], const uint8_t* blocks, size_t count) {
    for (; count > 0; --count, blocks += 64) {
        uint32_t words[16];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* word = blocks + 4 * i;
            // Little-endian on every host, whatever its own byte order.
            words[i] = uint32_t{word[0]} | uint32_t{word[1]} << 8 | uint32_t{word[2]} << 16 | uint32_t{word[3]} << 24;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        Steps<0>(a, b, c, d, words);
        // The block's result is added to the state, not stored over it.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::Absorb(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    // Every earlier call left length_ % 64 bytes waiting in the buffer: after 70 bytes, 6 are
    // waiting.
    size_t used = length_ & 63;
    length_ += bytes.size();
    if (used > 0) {
        const size_t take = std::min(64 - used, bytes.size());
        std::memcpy(buffer_ + used, bytes.data(), take);
        used += take;
        bytes = bytes.subspan(take);
        // The block is still incomplete, so its bytes wait for the next call.
        if (used < 64) {
            return;
        }
        Transform(state_, buffer_, 1);
    }
    // Whole blocks straight from the input; the rest waits in the buffer.
    const size_t blocks = bytes.size() / 64;
    // A count of zero leaves the state as it is.
    Transform(state_, bytes.data(), blocks);
    bytes = bytes.subspan(blocks * 64);
    if (!bytes.empty()) {
        // The buffer is empty at this point, either from the start or after the flush above, so
        // the tail goes to its beginning.
        std::memcpy(buffer_, bytes.data(), bytes.size());
    }
}

void Md5::Update(std::span<const uint8_t> bytes) {
    Absorb(bytes);
}

void Md5::UpdateInt(uint32_t value) {
    // Big-endian, unlike the little-endian words read from each block.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    Absorb(bytes);
}

void Md5::UpdateString(std::string_view text) {
    Absorb({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    // The zero byte keeps "ab" then "c" apart from "a" then "bc".
    const uint8_t terminator = 0;
    Absorb({&terminator, 1});
}

Md5Digest Md5::Finish() {
    // Taken before padding, because Absorb also adds the padding to length_.
    const uint64_t bitLength = length_ << 3;
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i) {
        lengthBytes[i] = static_cast<uint8_t>(bitLength >> (8 * i));
    }
    static constexpr uint8_t kPadding[64] = {0x80};
    const size_t used = length_ & 63;
    // Pads to 56 bytes modulo 64 so that the 8 length bytes end a block. With 60 bytes waiting, 60
    // bytes of padding and then 8 length bytes complete two blocks. With 0 waiting, 56 + 8 fill
    // exactly one block.
    Absorb({kPadding, used < 56 ? 56 - used : 120 - used});
    Absorb(lengthBytes);

    Md5Digest digest;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Each state word goes out least significant byte first.
            digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (8 * j));
        }
    }
    return digest;
}

std::string ToHex(const Md5Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t byte : digest) {
        // High nibble first, two characters per byte.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

}  // namespace common
