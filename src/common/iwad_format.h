#pragma once

// What every IWAD shares, the cartridge's embedded one and the one written:
// a directory of at most 4096 entries.

namespace common {

inline constexpr int kMaxIwadLumps = 4096;

}  // namespace common
