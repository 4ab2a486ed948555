#pragma once

// VADPCM, the N64's adaptive predictive 4-bit coding. A frame of 9 bytes
// gives 16 samples: a header byte (scale in the high nibble, predictor index
// in the low nibble), then 8 bytes of 4-bit codes, high nibble first, in two
// groups of 8. A code c stands for c (0 to 7) or c - 16 (8 to 15).
//
// A predictor is two rows of 8 coefficients (A then B, in 1/2048 units). For
// output k of a group, with s6 and s7 the last two samples before the group
// and x the scaled codes:
//   y(k) = (A[k] s6 + B[k] s7 + B[k-1] x0 + ... + B[0] x(k-1) + 2048 x(k)) >> 11
// computed in 64 bits, shifted with sign and clamped to 16 bits.

#include <array>
#include <cstdint>
#include <span>

#include "sound/sn64_bank.h"

namespace sound {

constexpr int kVadpcmFrameSize = 9;
constexpr int kVadpcmFrameSamples = 16;

using VadpcmState = std::array<int16_t, 8>;  // the last 8 output samples

// Decodes one group of 8 samples from 4 code bytes; the state's last two
// samples feed the prediction and the outputs become the new state.
void DecodeVadpcmGroup(std::span<const uint8_t, 4> codes, std::span<int16_t, 8> out, int scale,
                        std::span<const int16_t, kPredictorOrder> predictor, VadpcmState& state);

// The predictor index named by a frame's header byte (0 to 15; books hold 8).
inline int VadpcmPredictorIndex(uint8_t header) {
    return header & 0x0F;
}

// Decodes one 9-byte frame into 16 samples with predictor
// VadpcmPredictorIndex(frame[0]) of the book, which the caller has checked.
void DecodeVadpcmFrame(std::span<const uint8_t, kVadpcmFrameSize> frame, const PredictorBook& book,
                        VadpcmState& state, std::span<int16_t, kVadpcmFrameSamples> out);

}  // namespace sound
