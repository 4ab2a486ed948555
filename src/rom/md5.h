#pragma once

// MD5 message digest (RFC 1321).
//
// One program-wide digesting switch is shared by every context: Md5_Init turns
// it on, Md5_Final turns it off, and the update operations do nothing while it
// is off. The output IWAD relies on this: lumps added after the CHECKSUM
// digest is finished leave it unchanged. So only one digest runs at a time.

#include <array>
#include <cstdint>
#include <string_view>

struct Md5Context {
    uint32_t state[4] = {};
    uint32_t countLow = 0;   // bytes fed so far, low half
    uint32_t countHigh = 0;  // ... and high half
    uint8_t buffer[64] = {};
};

using Md5Digest = std::array<uint8_t, 16>;

void Md5_Init(Md5Context& context);
void Md5_Update(Md5Context& context, const uint8_t* bytes, uint32_t length);
// Feeds the value's four bytes, most significant first.
void Md5_UpdateInt(Md5Context& context, uint32_t value);
// Feeds the text's characters followed by one zero byte.
void Md5_UpdateString(Md5Context& context, std::string_view text);
// Completes the digest whatever the switch says, and switches digesting off.
Md5Digest Md5_Final(Md5Context& context);

bool Md5_DigestingEnabled();
