/*
 * Encodes bytes in the LZ lump format with a greedy longest-match search. Chains of earlier
 * positions keyed by their first two bytes supply candidates, and GroupWriter places each literal
 * or copy in groups of eight items led by a flag byte whose bit i marks item i as a copy. The
 * stream ends with a copy item of two zero bytes.
 */
#include "support/lz_encoder.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kMaxReach = 4096;
constexpr size_t kMaxLength = 16;
constexpr size_t kMinLength = 2;

class GroupWriter {
public:
    explicit GroupWriter(Bytes& out) : out_(out) {}

    void Literal(uint8_t byte) {
        StartItem(false);
        out_.push_back(byte);
    }
    void Copy(size_t reach, size_t length) {
        StartItem(true);
        // Reach 1 to 4096 is stored less one in 12 bits, and the length less one in the low
        // nibble: reach 300 and length 5 give 299 = 0x12B, so the bytes 0x12, 0xB4.
        const size_t d = reach - 1;
        out_.push_back(static_cast<uint8_t>(d >> 4));
        out_.push_back(static_cast<uint8_t>((d & 0x0F) << 4 | (length - 1)));
    }
    // Copies have lengths of at least 2, so their second byte is never 0 and this pair cannot be
    // taken for one.
    void Terminator() {
        StartItem(true);
        out_.push_back(0);
        out_.push_back(0);
    }

private:
    // The flag byte is reserved at each group's first item and patched as copies follow; item_
    // wraps after 8.
    void StartItem(bool isCopy) {
        if (item_ == 0) {
            flagAt_ = out_.size();
            out_.push_back(0);
        }
        if (isCopy) {
            out_[flagAt_] = static_cast<uint8_t>(out_[flagAt_] | (1 << item_));
        }
        item_ = (item_ + 1) & 7;
    }

    Bytes& out_;
    size_t flagAt_ = 0;
    int item_ = 0;
};

}  // namespace

Bytes LzEncode(const Bytes& plain) {
    Bytes out;
    GroupWriter writer(out);
    // Chains of earlier positions with the same two leading bytes.
    std::array<int64_t, 65536> head;
    head.fill(-1);
    std::vector<int64_t> previous(plain.size(), -1);

    auto key = [&](size_t at) { return size_t{plain[at]} << 8 | plain[at + 1]; };
    auto remember = [&](size_t at) {
        // The last byte has no following byte to form a key, so it is not chained.
        if (at + 1 < plain.size()) {
            previous[at] = head[key(at)];
            head[key(at)] = static_cast<int64_t>(at);
        }
    };

    size_t pos = 0;
    while (pos < plain.size()) {
        size_t bestLength = 0;
        size_t bestReach = 0;
        if (pos + kMinLength <= plain.size()) {
            int chainSteps = 0;
            // Walks at most 256 candidates, nearest first, stopping once one lies more than 4096
            // bytes back.
            for (int64_t candidate = head[key(pos)];
                 candidate >= 0 && pos - static_cast<size_t>(candidate) <= kMaxReach && chainSteps < 256;
                 candidate = previous[static_cast<size_t>(candidate)], ++chainSteps) {
                const size_t from = static_cast<size_t>(candidate);
                size_t length = 0;
                // The source may run into the bytes being matched: after "ab", "ababab" matches at
                // reach 2 for 6 bytes.
                while (length < kMaxLength && pos + length < plain.size() &&
                       plain[from + length] == plain[pos + length]) {
                    ++length;
                }
                // Only a strictly longer match replaces, so among equal lengths the nearest is
                // kept.
                if (length > bestLength) {
                    bestLength = length;
                    bestReach = pos - from;
                }
            }
        }
        if (bestLength >= kMinLength) {
            writer.Copy(bestReach, bestLength);
            for (size_t i = 0; i < bestLength; ++i) {
                remember(pos + i);
            }
            pos += bestLength;
        } else {
            writer.Literal(plain[pos]);
            remember(pos);
            ++pos;
        }
    }
    writer.Terminator();
    return out;
}
