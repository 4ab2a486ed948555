#include "support/vadpcm_reference.h"

#include <algorithm>

namespace fixture {

// The format's decoder, sample by sample: each output is the predictor's
// two rows applied to the last two samples before the group and to the
// scaled codes before it in the group.
std::vector<int16_t> ReferenceDecode(const Bytes& data, const VadpcmBook& book) {
    std::vector<int16_t> pcm;
    int64_t older = 0;
    int64_t newer = 0;
    for (size_t frame = 0; frame + 9 <= data.size(); frame += 9) {
        const int shift = data[frame] >> 4;
        const int16_t* rowA = &book[static_cast<size_t>(data[frame] & 15) * 16];
        const int16_t* rowB = rowA + 8;
        for (size_t half = 0; half < 2; ++half) {
            int64_t codes[8];
            for (size_t n = 0; n < 8; ++n) {
                const uint8_t packed = data[frame + 1 + half * 4 + n / 2];
                const int nibble = n % 2 == 0 ? packed >> 4 : packed & 15;
                const int32_t raw = (nibble >= 8 ? nibble - 16 : nibble) * (1 << shift);
                codes[n] = static_cast<int16_t>(raw & 0xFFFF);
            }
            int64_t group[8];
            for (size_t n = 0; n < 8; ++n) {
                int64_t sum = rowA[n] * older + rowB[n] * newer + (codes[n] << 11);
                for (size_t j = 1; j <= n; ++j) {
                    sum += rowB[j - 1] * codes[n - j];
                }
                group[n] = std::min<int64_t>(32767, std::max<int64_t>(-32768, sum >> 11));
                pcm.push_back(static_cast<int16_t>(group[n]));
            }
            older = group[6];
            newer = group[7];
        }
    }
    return pcm;
}

}  // namespace fixture
