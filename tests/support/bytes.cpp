/*
 * Converts between byte vectors and hexadecimal text: FromHex pairs digits into bytes, skipping
 * spaces, and ToHex writes two lowercase digits per byte.
 */
#include "support/bytes.h"

#include <cstdio>
#include <stdexcept>

Bytes FromHex(std::string_view hex) {
    Bytes out;
    // Holds the first digit of a pair, or -1 when none is pending; a lone digit at the end is
    // dropped, so "abc" gives the single byte 0xab.
    int high = -1;
    for (char c : hex) {
        int value;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        } else if (c == ' ') {
            continue;
        } else {
            throw std::invalid_argument("bad hex digit");
        }
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    return out;
}

std::string ToHex(const Bytes& bytes) {
    std::string out;
    char digits[4];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}
