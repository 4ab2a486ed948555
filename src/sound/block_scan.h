#pragma once

// The sound bank and the sequence block are not listed anywhere: each is
// found by its 4-character tag, scanning the ROM image backwards.

#include <cstdint>
#include <optional>
#include <string_view>

// Scans the ROM image backwards in 4-byte steps from its last 4 bytes down to
// offset 4 for `tag`; the first hit from the end is the candidate, offset 0
// when none hits. The candidate is accepted only when it holds the tag
// followed by a zero byte (the tag as a terminated string); a hit that fails
// is not skipped. Returns the accepted offset, or nothing.
std::optional<int64_t> Sound_FindTaggedBlock(std::string_view tag);
