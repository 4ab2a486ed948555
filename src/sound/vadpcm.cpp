/*
 * Decodes VADPCM frames into 16-bit samples. A frame's header byte picks the scale and a predictor
 * from the book, and its two code groups are decoded in turn through one shared state, so the
 * second group is predicted from the first group's outputs.
 */
#include "sound/vadpcm.h"

#include <algorithm>

namespace sound {

namespace {

// The code as a signed 4-bit value times 2 to the power `scale`; only the low
// 16 bits are kept, so large scales wrap.
int16_t ScaledCode(uint8_t nibble, int scale) {
    const int value = nibble < 8 ? nibble : nibble - 16;
    // Nibble 15 at scale 3 gives -8; nibble 8 at scale 15 gives -262144, whose low 16 bits are 0.
    return static_cast<int16_t>(static_cast<uint16_t>(value * (1 << scale)));
}

}  // namespace

void DecodeVadpcmGroup(std::span<const uint8_t, 4> codes, std::span<int16_t, 8> out, int scale,
                        std::span<const int16_t, kPredictorOrder> predictor, VadpcmState& state) {
    std::array<int64_t, 8> x{};
    for (int k = 0; k < 4; ++k) {
        x[2 * k] = ScaledCode(static_cast<uint8_t>(codes[k] >> 4), scale);
        x[2 * k + 1] = ScaledCode(static_cast<uint8_t>(codes[k] & 0x0F), scale);
    }
    const auto a = predictor.first<8>();
    const auto b = predictor.last<8>();
    // Read before the loop because the state is replaced only after all 8 outputs exist.
    const int64_t s6 = state[6];
    const int64_t s7 = state[7];
    // Unrolled whole, the triangle of products runs without a branch.
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        int64_t total = a[k] * s6 + b[k] * s7 + x[k] * 2048;
#pragma GCC unroll 8
        for (int i = 0; i < k; ++i) {
            total += b[k - 1 - i] * x[i];
        }
        // The right shift keeps the sign before the result is clamped to the 16-bit range.
        out[k] = static_cast<int16_t>(std::clamp<int64_t>(total >> 11, -32768, 32767));
    }
    std::copy(out.begin(), out.end(), state.begin());
}

void DecodeVadpcmFrame(std::span<const uint8_t, kVadpcmFrameSize> frame, const PredictorBook& book,
                        VadpcmState& state, std::span<int16_t, kVadpcmFrameSamples> out) {
    const int scale = frame[0] >> 4;
    const auto predictor =
        std::span(book).subspan(static_cast<size_t>(VadpcmPredictorIndex(frame[0])) * kPredictorOrder)
            .first<kPredictorOrder>();
    DecodeVadpcmGroup(frame.subspan<1, 4>(), out.first<8>(), scale, predictor, state);
    DecodeVadpcmGroup(frame.subspan<5, 4>(), out.last<8>(), scale, predictor, state);
}

}  // namespace sound
