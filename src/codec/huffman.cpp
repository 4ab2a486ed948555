#include "codec/huffman.h"

#include <array>

#include "common/log.h"

namespace {

constexpr int kEndSymbol = 256;
constexpr int kFirstCopySymbol = 257;
constexpr int kLengthsPerClass = 62;
constexpr int kMinCopyLength = 3;
constexpr int kMaxCopyLength = kMinCopyLength + kLengthsPerClass - 1;
constexpr int kSymbolCount = 629;

struct CopyClass {
    int extraBits;
    int offsetBase;
};
constexpr std::array<CopyClass, 6> kCopyClasses{{{4, 0}, {6, 16}, {8, 80}, {10, 336}, {12, 1360}, {14, 5456}}};

// The window holds the longest reach: the largest offset plus the longest copy.
constexpr int kMaxOffset = kCopyClasses.back().offsetBase + (1 << kCopyClasses.back().extraBits) - 1;
constexpr int kWindowSize = kMaxOffset + kMaxCopyLength;
static_assert(kWindowSize == 21903);

// The coding tree has nodes 1 to 1257: node 1 is the root, nodes 1 to 628 are
// inner nodes and nodes 629 to 1257 are leaves, leaf 629 + s for symbol s.
// Every field is a signed 16-bit value and the counts wrap at 16 bits.
constexpr int kRoot = 1;
constexpr int kFirstLeaf = kSymbolCount;
constexpr int kNodeCount = 2 * kSymbolCount - 1;
// A recount that leaves exactly this count at the root halves every count;
// a root count that passes it without equalling it triggers nothing.
constexpr int16_t kRescaleCount = 2000;

struct CodingTree {
    std::array<std::array<int16_t, 2>, kFirstLeaf> children{};  // [inner node][bit]
    std::array<int16_t, kNodeCount + 1> parent{};
    std::array<int16_t, kNodeCount + 1> count{};
};

// Every call starts from the complete binary tree: the children of n are 2n
// and 2n + 1, so symbols 0 to 394 have 9-bit codes and 395 to 628 10-bit
// codes. Every count but the root's is 1, inner nodes included (they are not
// the sums of their children's); the root's is written before it is read.
constexpr CodingTree MakeInitialTree() {
    CodingTree tree;
    for (int node = kRoot; node < kFirstLeaf; ++node) {
        tree.children[node] = {static_cast<int16_t>(2 * node), static_cast<int16_t>(2 * node + 1)};
    }
    for (int node = kRoot + 1; node <= kNodeCount; ++node) {
        tree.parent[node] = static_cast<int16_t>(node / 2);
        tree.count[node] = 1;
    }
    return tree;
}
constexpr CodingTree kInitialTree = MakeInitialTree();

CodingTree tree;
std::array<uint8_t, kWindowSize> window{};

int Sibling(int node) {
    const auto& pair = tree.children[tree.parent[node]];
    return pair[0] == node ? pair[1] : pair[0];
}

void HalveCounts() {
    for (int16_t& count : tree.count) {
        count = static_cast<int16_t>(count >> 1);
    }
}

// Sets each count from `node` up to the root to the sum of the counts of the
// child on the path and its sibling, starting with `node` and `sibling`.
void Recount(int node, int sibling) {
    for (;;) {
        const int up = tree.parent[node];
        tree.count[up] = static_cast<int16_t>(tree.count[node] + tree.count[sibling]);
        node = up;
        if (node == kRoot) {
            break;
        }
        sibling = Sibling(node);
    }
    if (tree.count[kRoot] == kRescaleCount) {
        HalveCounts();
    }
}

// Moves `node` into its uncle's place and the uncle into its own when the
// node counts more (equal counts stay); returns the node whose parent the
// climb continues from.
int SwapWithUncleIfHeavier(int node) {
    const int parent = tree.parent[node];
    const int grandparent = tree.parent[parent];
    const int uncleSide = tree.children[grandparent][0] == parent ? 1 : 0;
    const int uncle = tree.children[grandparent][uncleSide];
    if (tree.count[node] <= tree.count[uncle]) {
        return node;
    }
    const int nodeSide = tree.children[parent][0] == node ? 0 : 1;
    tree.children[grandparent][uncleSide] = static_cast<int16_t>(node);
    tree.children[parent][nodeSide] = static_cast<int16_t>(uncle);
    tree.parent[uncle] = static_cast<int16_t>(parent);
    tree.parent[node] = static_cast<int16_t>(grandparent);
    Recount(uncle, tree.children[parent][nodeSide ^ 1]);
    return uncle;
}

// After every symbol: count it, recount its path and climb from its leaf
// towards the root, letting heavier nodes change places with their uncles. A
// leaf just below the root only has its own count raised.
void UpdateModel(int symbol) {
    const int leaf = kFirstLeaf + symbol;
    tree.count[leaf] = static_cast<int16_t>(tree.count[leaf] + 1);
    if (tree.parent[leaf] == kRoot) {
        return;
    }
    Recount(leaf, Sibling(leaf));
    int node = leaf;
    do {
        node = tree.parent[SwapWithUncleIfHeavier(node)];
    } while (tree.parent[node] != kRoot);
}

class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> input) : input_(input) {}

    int ReadBit() {
        if (bitsLeft_ <= 0) {
            shift_ = position_ < input_.size() ? input_[position_++] : 0xFF;
            bitsLeft_ = 7;
        } else {
            --bitsLeft_;
        }
        const int bit = shift_ >> 7;
        shift_ = static_cast<uint8_t>(shift_ << 1);
        return bit;
    }

    // The first bit read is the value's least significant.
    int ReadExtraBits(int count) {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            value |= ReadBit() << i;
        }
        return value;
    }

private:
    std::span<const uint8_t> input_;
    size_t position_ = 0;
    int bitsLeft_ = 0;
    uint8_t shift_ = 0;
};

int DecodeSymbol(BitReader& reader) {
    int node = kRoot;
    while (node < kFirstLeaf) {
        node = tree.children[node][reader.ReadBit()];
    }
    return node - kFirstLeaf;
}

// Writes the decoded bytes to the output and, in step, into the window.
class WindowWriter {
public:
    explicit WindowWriter(std::span<uint8_t> output) : output_(output) {}

    void Put(uint8_t byte) {
        if (written_ == output_.size()) {
            Sys_Error("Overflowed output buffer");
        }
        output_[written_++] = byte;
        window[position_] = byte;
        position_ = Advance(position_);
    }

    // The source starts `length + offset` bytes behind the write position.
    void Copy(int length, int offset) {
        int source = position_ - length - offset;
        if (source < 0) {
            source += kWindowSize;
        }
        for (int i = 0; i < length; ++i) {
            Put(window[source]);
            source = Advance(source);
        }
    }

private:
    static int Advance(int position) { return position + 1 == kWindowSize ? 0 : position + 1; }

    std::span<uint8_t> output_;
    size_t written_ = 0;
    int position_ = 0;
};

}  // namespace

void Huff_Decode(std::span<const uint8_t> input, std::span<uint8_t> output) {
    tree = kInitialTree;
    BitReader reader(input);
    WindowWriter writer(output);
    for (;;) {
        const int symbol = DecodeSymbol(reader);
        UpdateModel(symbol);
        if (symbol == kEndSymbol) {
            return;
        }
        if (symbol < kEndSymbol) {
            writer.Put(static_cast<uint8_t>(symbol));
            continue;
        }
        const int copy = symbol - kFirstCopySymbol;
        const CopyClass& copyClass = kCopyClasses[copy / kLengthsPerClass];
        const int length = copy % kLengthsPerClass + kMinCopyLength;
        const int offset = copyClass.offsetBase + reader.ReadExtraBits(copyClass.extraBits);
        writer.Copy(length, offset);
    }
}

void Huff_Reset() {
    window.fill(0);
}
