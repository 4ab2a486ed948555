/*
 * Writes streams in the adaptive-Huffman window format. A Matcher turns plain bytes into literals
 * and copies; a StreamWriter codes each item as one symbol through its AdaptiveTree, followed for
 * a copy by raw offset bits, all into a BitSink. Each symbol is coded with the tree as it stands
 * and then learned, so later codes depend on every earlier symbol and items must be written in
 * decode order. Symbols 0 to 255 are literals, 256 ends the stream, and each symbol from 257
 * stands for one offset class and one copy length.
 */
#include "support/huffman_encoder.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace {

constexpr int kEndOfStream = 256;
constexpr int kFirstCopy = 257;
constexpr size_t kShortestCopy = 3;
constexpr size_t kLongestCopy = 64;
constexpr size_t kFarthestOffset = 21839;
// The offset counts from the end of the source, so the source can start as far as 21839 + 64 =
// 21903 bytes back.
constexpr size_t kLongestReach = kFarthestOffset + kLongestCopy;

struct OffsetClass {
    size_t base;
    int bits;
};
// Class k covers base to base + 2^bits - 1: 0-15, 16-79, 80-335, 336-1359, 1360-5455 and
// 5456-21839, whose end is kFarthestOffset; the 6 classes times 62 lengths give symbols 257 to
// 628, one leaf each in nodes 629 to 1257.
constexpr std::array<OffsetClass, 6> kOffsetClasses{{{0, 4}, {16, 6}, {80, 8}, {336, 10}, {1360, 12}, {5456, 14}}};

// Bits packed into bytes most significant first.
class BitSink {
public:
    // A fresh zero byte is started at every eighth bit, so the unused bits of the last byte stay
    // zero.
    void Put(bool bit) {
        if (used_ == 0) {
            bytes_.push_back(0);
        }
        if (bit) {
            bytes_.back() = static_cast<uint8_t>(bytes_.back() | 0x80 >> used_);
        }
        used_ = (used_ + 1) % 8;
    }
    // For example, value 5 in 4 bits puts 1, 0, 1, 0.
    void PutLowBitFirst(size_t value, int count) {
        for (int i = 0; i < count; ++i) {
            Put((value >> i & 1) != 0);
        }
    }
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
    int used_ = 0;
};

// The decoder's adaptive model, kept independently: a tree of 1257 nodes,
// node 1 the root, 629 + s the leaf of symbol s, with 16-bit weights.
class AdaptiveTree {
public:
    // Node n has children 2n and 2n + 1 and parent n / 2, making 629 to 1257 the leaves; every
    // weight starts at 1, internal nodes included.
    AdaptiveTree() {
        for (int n = kRoot; n <= kLastNode; ++n) {
            nodes_[n].up = static_cast<int16_t>(n / 2);
            nodes_[n].weight = 1;
            if (n < kLeafBase) {
                nodes_[n].down = {static_cast<int16_t>(2 * n), static_cast<int16_t>(2 * n + 1)};
            }
        }
    }

    // The branches from the root down to the symbol's leaf, 1 for the right.
    void PutCode(int symbol, BitSink& sink) const {
        // Sized by the node count, more than any root-to-leaf depth.
        std::array<bool, kLastNode> branches;
        size_t depth = 0;
        // Records from the leaf upward whether each node is its parent's right child; the loop
        // below emits them reversed, root branch first.
        for (int n = kLeafBase + symbol; n != kRoot; n = nodes_[n].up) {
            branches[depth++] = nodes_[nodes_[n].up].down[1] == n;
        }
        while (depth > 0) {
            sink.Put(branches[--depth]);
        }
    }

    // Counts the symbol, refreshes the sums above its leaf, then moves heavier nodes up. A leaf
    // hanging directly from the root stops after its own increment, with no sums refreshed and no
    // swaps.
    void Learn(int symbol) {
        const int leaf = kLeafBase + symbol;
        Node& leafNode = nodes_[leaf];
        leafNode.weight = static_cast<int16_t>(leafNode.weight + 1);
        if (leafNode.up == kRoot) {
            return;
        }
        SumUpFrom(leaf);
        // Climb from the leaf; a node heavier than its uncle trades places
        // with it. Either way the climb goes on from the node's old parent.
        for (int n = leaf; nodes_[n].up != kRoot;) {
            const int parent = nodes_[n].up;
            const int grandparent = nodes_[parent].up;
            auto& outer = nodes_[grandparent].down;
            auto& inner = nodes_[parent].down;
            // The uncle is the parent's sibling, the grandparent's other child.
            int16_t& uncleSlot = outer[0] == parent ? outer[1] : outer[0];
            const int uncle = uncleSlot;
            // Only a strictly greater weight swaps; equal weights leave the tree as it is.
            if (nodes_[n].weight > nodes_[uncle].weight) {
                int16_t& nodeSlot = inner[0] == n ? inner[0] : inner[1];
                uncleSlot = static_cast<int16_t>(n);
                nodeSlot = static_cast<int16_t>(uncle);
                nodes_[uncle].up = static_cast<int16_t>(parent);
                nodes_[n].up = static_cast<int16_t>(grandparent);
                // The uncle now sits under the old parent, so sums are refreshed from there up,
                // which can also trigger the halving.
                SumUpFrom(uncle);
            }
            n = parent;
        }
    }

private:
    static constexpr int kRoot = 1;
    static constexpr int kLeafBase = 629;
    static constexpr int kLastNode = 1257;

    struct Node {
        int16_t weight = 0;
        int16_t up = 0;
        std::array<int16_t, 2> down{};
    };

    // Every ancestor of `n` becomes the sum of its two children, bottom up;
    // a root weight of exactly 2000 then halves every weight.
    void SumUpFrom(int n) {
        while (n != kRoot) {
            n = nodes_[n].up;
            nodes_[n].weight = static_cast<int16_t>(nodes_[nodes_[n].down[0]].weight + nodes_[nodes_[n].down[1]].weight);
        }
        // The halving needs the root to land on 2000 exactly, and it truncates: a weight of 1
        // becomes 0 and 3 becomes 1.
        if (nodes_[kRoot].weight == 2000) {
            for (Node& node : nodes_) {
                node.weight = static_cast<int16_t>(node.weight >> 1);
            }
        }
    }

    // Index 0 is unused, so nodes 1 to 1257 index directly.
    std::array<Node, kLastNode + 1> nodes_{};
};

class StreamWriter {
public:
    void operator()(HuffLiteral literal) { PutSymbol(literal.byte); }

    // Lengths outside 3 to 64 and offsets above 21839 throw instead of being coded.
    void operator()(HuffCopy copy) {
        if (copy.length < kShortestCopy || copy.length > kLongestCopy || copy.offset > kFarthestOffset) {
            throw std::invalid_argument("HuffEncodeItems: copy out of range");
        }
        // Scans the classes from the last down for the highest base not above the offset. Offset
        // 100 picks {80, 8}, index 2; with length 10 the symbol is 257 + 2 * 62 + 7 = 388, then 20
        // goes out in 8 bits.
        const auto offsetClass = std::find_if(kOffsetClasses.rbegin(), kOffsetClasses.rend(),
                                              [&](const OffsetClass& c) { return c.base <= copy.offset; });
        const auto classIndex = static_cast<int>(kOffsetClasses.rend() - offsetClass - 1);
        const int lengthsPerClass = static_cast<int>(kLongestCopy - kShortestCopy + 1);
        PutSymbol(kFirstCopy + classIndex * lengthsPerClass + static_cast<int>(copy.length - kShortestCopy));
        sink_.PutLowBitFirst(copy.offset - offsetClass->base, offsetClass->bits);
    }

    // The end symbol is coded like any other; the stream then ends mid-byte if it must.
    Bytes Finish() {
        PutSymbol(kEndOfStream);
        return sink_.Take();
    }

private:
    // The code is written before the tree learns the symbol, the order in which a decoder reads
    // and then updates.
    void PutSymbol(int symbol) {
        tree_.PutCode(symbol, sink_);
        tree_.Learn(symbol);
    }

    AdaptiveTree tree_;
    BitSink sink_;
};

// Greedy longest match over chains of earlier positions with the same hash
// of three bytes, nearest first.
class Matcher {
public:
    // head_ holds the latest position for each of the 65536 hash buckets and previous_ links each
    // position to the one before it in its bucket, kNone ending a chain.
    explicit Matcher(const Bytes& plain)
        : plain_(plain), head_(size_t{1} << kHashBits, kNone), previous_(plain.size(), kNone) {}

    // A position is remembered only after its item is chosen, so the search at pos sees only
    // earlier positions; the positions inside a copy are remembered too, so later copies can start
    // in them.
    std::vector<HuffItem> Items() {
        std::vector<HuffItem> items;
        size_t pos = 0;
        while (pos < plain_.size()) {
            const HuffCopy copy = LongestCopyAt(pos);
            const size_t advance = copy.length == 0 ? 1 : copy.length;
            if (copy.length == 0) {
                items.emplace_back(HuffLiteral{plain_[pos]});
            } else {
                items.emplace_back(copy);
            }
            for (size_t i = 0; i < advance; ++i) {
                Remember(pos + i);
            }
            pos += advance;
        }
        return items;
    }

private:
    static constexpr size_t kNone = SIZE_MAX;
    static constexpr int kHashBits = 16;
    static constexpr int kMaxChainSteps = 64;

    size_t Hash(size_t at) const {
        const uint32_t key = uint32_t{plain_[at]} << 16 | uint32_t{plain_[at + 1]} << 8 | plain_[at + 2];
        // Keeps the top 16 bits of the 32-bit product as the bucket.
        return (key * 2654435761u) >> (32 - kHashBits);
    }

    void Remember(size_t at) {
        // Positions with fewer than three bytes left are not hashed, since they cannot start a
        // copy and Hash would read past the end.
        if (at + kShortestCopy <= plain_.size()) {
            const size_t hash = Hash(at);
            previous_[at] = head_[hash];
            head_[hash] = at;
        }
    }

    // A copy whose source lies within the bytes before `pos`; length 0 when
    // there is none of at least three bytes.
    HuffCopy LongestCopyAt(size_t pos) const {
        HuffCopy best{0, 0};
        if (pos + kShortestCopy > plain_.size()) {
            return best;
        }
        int steps = 0;
        for (size_t from = head_[Hash(pos)]; from != kNone && steps < kMaxChainSteps; from = previous_[from], ++steps) {
            // Chains run nearest first, so once one candidate is too far back every later one is
            // too.
            const size_t reach = pos - from;
            if (reach > kLongestReach) {
                break;
            }
            // Capping at reach keeps the source wholly before pos: a byte run "aaaa" at reach 2
            // stops at 2 bytes and gives no copy.
            const size_t limit = std::min({kLongestCopy, reach, plain_.size() - pos});
            size_t length = 0;
            while (length < limit && plain_[from + length] == plain_[pos + length]) {
                ++length;
            }
            // The offset is the gap between source end and pos: reach 100 with length 10 gives
            // offset 90. A nearer candidate keeps a tie, since only longer ones replace it.
            if (length >= kShortestCopy && length > best.length && reach - length <= kFarthestOffset) {
                best = {length, reach - length};
                // Nothing longer than 64 can follow, so the chain walk stops.
                if (length == kLongestCopy) {
                    break;
                }
            }
        }
        return best;
    }

    // Only a reference is held, so the Matcher must not outlive the bytes it was built on.
    const Bytes& plain_;
    std::vector<size_t> head_;
    std::vector<size_t> previous_;
};

}  // namespace

// Items are written without checking that a copy stays inside what was written before; an empty
// list gives a stream holding only the end symbol.
Bytes HuffEncodeItems(const std::vector<HuffItem>& items) {
    StreamWriter writer;
    for (const HuffItem& item : items) {
        std::visit(writer, item);
    }
    return writer.Finish();
}

Bytes HuffEncode(const Bytes& plain) {
    // The temporary Matcher and the reference it holds last until the full expression ends, past
    // Items().
    return HuffEncodeItems(Matcher(plain).Items());
}
