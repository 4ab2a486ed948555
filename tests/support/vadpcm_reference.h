#pragma once

// A VADPCM decoder written from the format, for checking the converter's.

#include <cstdint>
#include <vector>

#include "support/sound_builder.h"

namespace fixture {

// Decodes every whole 9-byte frame of `data` with `book`, from a zero state.
std::vector<int16_t> ReferenceDecode(const Bytes& data, const VadpcmBook& book);

}  // namespace fixture
