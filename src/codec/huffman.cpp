#include "codec/huffman.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "common/byteorder.h"
#include "common/error.h"

namespace codec {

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
static_assert(kWindowSize == HuffmanDecoder::kWindowSize);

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

using Window = std::array<uint8_t, kWindowSize>;

int Sibling(const CodingTree& tree, int node) {
    const auto& pair = tree.children[tree.parent[node]];
    return pair[0] == node ? pair[1] : pair[0];
}

// Halves every count when the root's is exactly the rescale count.
void RescaleIfDue(CodingTree& tree) {
    if (tree.count[kRoot] != kRescaleCount) {
        return;
    }
    for (int16_t& count : tree.count) {
        count = static_cast<int16_t>(count >> 1);
    }
}

// Sets the count of each node above `node`, up to the root, to the sum of
// the counts of the child on the path and its sibling; then rescales if due.
void Recount(CodingTree& tree, int node) {
    while (node != kRoot) {
        const int up = tree.parent[node];
        tree.count[up] = static_cast<int16_t>(tree.count[node] + tree.count[Sibling(tree, node)]);
        node = up;
    }
    RescaleIfDue(tree);
}

// The path from the root to the leaf of the symbol just decoded: nodes[0] is
// the root, nodes[depth] the leaf, siblings[i] the other child of
// nodes[i - 1], and siblingSum the sum of the siblings' counts. The model
// update walks it back up without parent lookups. A path passes at most every
// inner node and ends at a leaf.
constexpr int kMaxPathNodes = kFirstLeaf - kRoot + 1;
struct SymbolPath {
    std::array<int16_t, kMaxPathNodes> nodes;
    std::array<int16_t, kMaxPathNodes> siblings;
    int depth;
    int siblingSum;
};

// Moves path node i into the place of its uncle (the other child of its
// grandparent) and the uncle into its own place, each on the same side.
void SwapWithUncle(CodingTree& tree, const SymbolPath& path, int i) {
    const int node = path.nodes[i];
    const int uncle = path.siblings[i - 1];
    const int parent = path.nodes[i - 1];
    const int grandparent = path.nodes[i - 2];
    auto& outer = tree.children[grandparent];
    auto& inner = tree.children[parent];
    outer[outer[0] == parent ? 1 : 0] = static_cast<int16_t>(node);
    inner[inner[0] == node ? 0 : 1] = static_cast<int16_t>(uncle);
    tree.parent[uncle] = static_cast<int16_t>(parent);
    tree.parent[node] = static_cast<int16_t>(grandparent);
}

// The update when the recount does not rescale. The recount makes every
// count on the path the sum of its children's, so a swap keeps the
// grandparent's sum (and everything above it) and only the old parent needs
// recounting; and the root, not at the rescale count, stays off it. The
// recount of level i - 1 and the reordering of level i therefore run in one
// climb: the recount reads the counts as they were before the swap below
// it, which is what a whole recount first would have read.
//
// The climb carries the counts it needs from one level to the next: the
// node's, its sibling's (the node that shares its parent now, which after a
// swap below is the node that moved up) and its parent's; each level reads
// only its uncle's count from the tree.
void RecountAndReorder(CodingTree& tree, const SymbolPath& path) {
    int16_t* const count = tree.count.data();
    const int depth = path.depth;
    int16_t node = count[path.nodes[depth]];
    int16_t sibling = count[path.siblings[depth]];
    auto parent = static_cast<int16_t>(node + sibling);
    count[path.nodes[depth - 1]] = parent;
    for (int i = depth; i >= 2; --i) {
        const int16_t uncle = count[path.siblings[i - 1]];
        const auto grandparent = static_cast<int16_t>(parent + uncle);
        count[path.nodes[i - 2]] = grandparent;
        if (node > uncle) {
            SwapWithUncle(tree, path, i);
            // The old parent now holds the node's sibling and the uncle; the
            // node stands beside it.
            parent = static_cast<int16_t>(sibling + uncle);
            count[path.nodes[i - 1]] = parent;
            sibling = node;
        } else {
            sibling = uncle;
        }
        node = parent;
        parent = grandparent;
    }
}

// The update when the recount rescales: the sums no longer hold afterwards,
// so each swap recounts from the uncle up to the root.
void RecountRescaleAndReorder(CodingTree& tree, const SymbolPath& path) {
    Recount(tree, path.nodes[path.depth]);
    for (int i = path.depth; i >= 2; --i) {
        if (tree.count[path.nodes[i]] > tree.count[path.siblings[i - 1]]) {
            SwapWithUncle(tree, path, i);
            Recount(tree, path.siblings[i - 1]);
        }
    }
}

// After every symbol: count it, recount its path (as Recount from the leaf)
// and climb from its leaf towards the root, moving each node on the path into
// its uncle's place (and the uncle into its own) when it counts more; equal
// counts stay. A leaf just below the root only has its own count raised.
// The climb visits the recounted path in order: a swap moves the node up, but
// the climb goes on from its old parent, whose parent stays the same.
//
// The recount leaves the leaf's count plus its siblings' at the root, so
// whether it rescales is known before it runs.
void UpdateModel(CodingTree& tree, const SymbolPath& path) {
    const int leaf = path.nodes[path.depth];
    tree.count[leaf] = static_cast<int16_t>(tree.count[leaf] + 1);
    if (path.depth == 1) {
        return;
    }
    if (static_cast<int16_t>(tree.count[leaf] + path.siblingSum) == kRescaleCount) {
        RecountRescaleAndReorder(tree, path);
    } else {
        RecountAndReorder(tree, path);
    }
}

// Every byte with its bits in the reverse order.
constexpr std::array<uint8_t, 256> MakeReversedBytes() {
    std::array<uint8_t, 256> reversed{};
    for (int value = 0; value < 256; ++value) {
        for (int bit = 0; bit < 8; ++bit) {
            reversed[static_cast<size_t>(value)] |= static_cast<uint8_t>((value >> bit & 1) << (7 - bit));
        }
    }
    return reversed;
}
constexpr std::array<uint8_t, 256> kReversedBytes = MakeReversedBytes();

// Bits are taken from each input byte most significant first; once the
// input is exhausted every further byte reads as 0xFF.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> input) : input_(input) {}

    int ReadBit() {
        if (bitsLeft_ == 0) {
            Refill();
        }
        --bitsLeft_;
        const int bit = static_cast<int>(buffer_ >> 63);
        buffer_ <<= 1;
        return bit;
    }

    // The first bit read is the value's least significant: the next `count`
    // bits (at most 16), taken together and reversed.
    int ReadExtraBits(int count) {
        if (bitsLeft_ < count) {
            Refill();
        }
        const auto inReadingOrder = static_cast<uint32_t>(buffer_ >> (64 - count));
        buffer_ <<= count;
        bitsLeft_ -= count;
        return static_cast<int>(ReverseBits16(inReadingOrder) >> (16 - count));
    }

private:
    static uint32_t ReverseBits16(uint32_t value) {
        return uint32_t{kReversedBytes[value & 0xFF]} << 8 | kReversedBytes[value >> 8 & 0xFF];
    }

    // Tops the buffer up with whole bytes, the next unread bit at the top.
    // While eight bytes remain, they are read at once: the whole bytes that
    // fit are taken, and the bits of the next byte that also fit lie below
    // them as that byte's own bits, so that taking the byte later changes
    // nothing.
    void Refill() {
        if (input_.size() - position_ >= 8) {
            buffer_ |= common::ReadBe64(input_.data() + position_) >> bitsLeft_;
            position_ += static_cast<size_t>(63 - bitsLeft_) >> 3;
            bitsLeft_ |= 56;
            return;
        }
        while (bitsLeft_ <= 56) {
            const uint64_t byte = position_ < input_.size() ? input_[position_++] : 0xFF;
            buffer_ |= byte << (56 - bitsLeft_);
            bitsLeft_ += 8;
        }
    }

    std::span<const uint8_t> input_;
    size_t position_ = 0;
    uint64_t buffer_ = 0;
    int bitsLeft_ = 0;
};

// Follows the input's bits from the root down to a leaf, recording the path.
int DecodeSymbol(const CodingTree& tree, BitReader& reader, SymbolPath& path) {
    int node = kRoot;
    int depth = 0;
    int siblingSum = 0;
    path.nodes[0] = static_cast<int16_t>(node);
    while (node < kFirstLeaf) {
        const auto& pair = tree.children[node];
        const int bit = reader.ReadBit();
        ++depth;
        path.siblings[depth] = pair[bit ^ 1];
        siblingSum += tree.count[pair[bit ^ 1]];
        node = pair[bit];
        path.nodes[depth] = static_cast<int16_t>(node);
    }
    path.depth = depth;
    path.siblingSum = siblingSum;
    return node - kFirstLeaf;
}

// Writes the decoded bytes to the output. The window is a ring that every
// byte is stored into as it is written, the write position starting at 0 at
// every call; since a copy reaches at most one window length back, its
// source lies either in this call's output or, before the output's first
// byte, in the ring as the previous call left it. So the output stands in for
// the ring while decoding, and the ring is brought up to date once at the end.
class WindowWriter {
public:
    WindowWriter(std::span<uint8_t> output, Window& window) : output_(output), window_(window) {}

    void Put(uint8_t byte) {
        if (written_ == output_.size()) {
            common::Fail("Overflowed output buffer");
        }
        output_[written_++] = byte;
    }

    // The source starts `length + offset` bytes behind the write position
    // and ends `offset` bytes before the first byte written.
    void Copy(int length, int offset) {
        const size_t count = static_cast<size_t>(length);
        if (output_.size() - written_ < count) {
            common::Fail("Overflowed output buffer");
        }
        const size_t reach = count + static_cast<size_t>(offset);
        uint8_t* const target = output_.data() + written_;
        // The part before this call's first byte comes from the ring
        // positions past those written so far, as the previous call left
        // them; the rest from this call's output.
        const size_t fromPrevious = reach > written_ ? std::min(reach - written_, count) : 0;
        if (fromPrevious > 0) {
            std::memcpy(target, window_.data() + (written_ + kWindowSize - reach), fromPrevious);
        }
        if (fromPrevious < count) {
            std::memcpy(target + fromPrevious, output_.data() + (written_ + fromPrevious - reach), count - fromPrevious);
        }
        written_ += count;
    }

    // Leaves in the ring what byte-by-byte storing would have left: every
    // position the call wrote holds the last byte written there. The last
    // bytes written (a window's worth at most) go in at their ring
    // positions, in two pieces where they wrap round the ring's end.
    void StoreWindow() const {
        constexpr auto kRing = static_cast<size_t>(kWindowSize);
        const size_t count = std::min(written_, kRing);
        if (count == 0) {
            return;
        }
        const size_t firstKept = written_ - count;
        const size_t start = firstKept % kRing;
        const size_t beforeTheEnd = std::min(count, kRing - start);
        std::memcpy(window_.data() + start, output_.data() + firstKept, beforeTheEnd);
        std::memcpy(window_.data(), output_.data() + firstKept + beforeTheEnd, count - beforeTheEnd);
    }

private:
    std::span<uint8_t> output_;
    Window& window_;
    size_t written_ = 0;
};

}  // namespace

struct HuffmanDecoder::State {
    CodingTree tree;
    SymbolPath path;
    Window window{};
};

HuffmanDecoder::HuffmanDecoder() : state_(std::make_unique<State>()) {}
HuffmanDecoder::~HuffmanDecoder() = default;
HuffmanDecoder::HuffmanDecoder(HuffmanDecoder&&) noexcept = default;
HuffmanDecoder& HuffmanDecoder::operator=(HuffmanDecoder&&) noexcept = default;

void HuffmanDecoder::Decode(std::span<const uint8_t> input, std::span<uint8_t> output) {
    CodingTree& tree = state_->tree;
    SymbolPath& path = state_->path;
    tree = kInitialTree;
    BitReader reader(input);
    WindowWriter writer(output, state_->window);
    for (;;) {
        const int symbol = DecodeSymbol(tree, reader, path);
        UpdateModel(tree, path);
        if (symbol == kEndSymbol) {
            break;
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
    writer.StoreWindow();
}

}  // namespace codec
