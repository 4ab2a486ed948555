/*
 * Builds a synthetic sound block: the SN64 bank, the SSEQ sequence block and the VADPCM sample
 * data, each starting on a 16-byte boundary. Build first lays out the waves to learn their offsets
 * relative to the sample data, writes them into the bank, appends the sequence block and the
 * samples, and records in a SoundLayout where each part landed. The VADPCM side pairs
 * OrderTwoBook, which turns a two-tap predictor into impulse-response rows, with a greedy encoder
 * that tries every predictor and scale per 16-sample frame. DefaultSoundBlock and
 * DefaultBlockWithPatches assemble fixture content from these pieces and from EventStream-built
 * event bytes.
 */
#include "support/sound_builder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fixture {

namespace {

// 56 = tag 4 + zeros 20 + body size 4 + zeros 8 + three count/size pairs 12 + zeros 8. The stored
// body size leaves these bytes out.
constexpr size_t kBankHeaderSize = 56;
// 32 = tag 4 + zeros 8 + count 4 + zeros 8 + table size 4 + zeros 4.
constexpr size_t kSequenceHeaderSize = 32;

// Rounds up to a multiple of 16: 57 becomes 64, and 64 stays 64.
size_t RoundUp16(size_t n) {
    return (n + 15) & ~size_t{15};
}

void PutZeros(Bytes& out, size_t count) {
    out.insert(out.end(), count, 0);
}

// Overwrites four existing bytes, most significant first; out.at throws if they are not there yet.
void SetBe32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.at(at + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
}

// Waves at their offsets in the sample data.
Bytes SampleData(const SoundBank& bank, std::vector<uint32_t>& offsets) {
    // A wave with no dataOffset goes at the current end, so waves of 288 and 144 bytes land at 0
    // and 288. An explicit offset may overlap an earlier wave, which the later copy overwrites,
    // and gaps are zero-filled.
    Bytes data;
    for (const BankWave& wave : bank.waves) {
        const uint32_t offset = wave.dataOffset.value_or(static_cast<uint32_t>(data.size()));
        offsets.push_back(offset);
        data.resize(std::max(data.size(), offset + wave.frames.size()), 0);
        std::copy(wave.frames.begin(), wave.frames.end(), data.begin() + offset);
    }
    return data;
}

Bytes BankBytes(const SoundBank& bank, const std::vector<uint32_t>& waveOffsets, SoundLayout& layout) {
    const size_t loopCount = bank.loops.size();
    // 23 is the one nonzero count whose records end exactly where the books begin (see the layout
    // at the books offset below).
    if (loopCount != 0 && loopCount < 23) {
        throw std::invalid_argument("the predictor books would share bytes with the loop records");
    }
    Bytes out = {'S', 'N', '6', '4'};
    PutZeros(out, 20);
    PutBe32(out, 0);  // bodySize, set below
    PutZeros(out, 8);
    // Each count is followed by the byte size of its record: 4 per patch, 20 per subpatch, 24 per
    // wave.
    PutBe16(out, static_cast<uint32_t>(bank.patches.size()));
    PutBe16(out, 4);
    PutBe16(out, static_cast<uint32_t>(bank.subpatches.size()));
    PutBe16(out, 20);
    PutBe16(out, static_cast<uint32_t>(bank.waves.size()));
    PutBe16(out, 24);
    PutZeros(out, 8);
    for (const BankPatch& patch : bank.patches) {
        PutLe16(out, patch.numSubpatches);
        PutBe16(out, patch.firstSubpatch);
    }
    PutZeros(out, 4);
    // For two patches: 56 + 2 × 4 + 4 = 68.
    layout.subpatches = static_cast<uint32_t>(out.size());
    for (const BankSubpatch& s : bank.subpatches) {
        // First 10 bytes of the 20-byte subpatch record, with zeros at 0, 5 and 8; five 16-bit
        // words follow.
        const uint8_t bytes[] = {0, s.volume, s.pan, s.melodic, s.rootKey, 0, s.keyLow, s.keyHigh, 0, s.bendRange};
        out.insert(out.end(), std::begin(bytes), std::end(bytes));
        PutBe16(out, s.waveIndex);
        PutBe16(out, static_cast<uint16_t>(s.attackTime));
        PutBe16(out, 0);
        PutBe16(out, static_cast<uint16_t>(s.releaseTime));
        PutBe16(out, 0);
    }
    PutZeros(out, 4);
    layout.waves = static_cast<uint32_t>(out.size());
    for (size_t w = 0; w < bank.waves.size(); ++w) {
        const BankWave& wave = bank.waves[w];
        // Offset from the start of the sample data, not from the block start.
        PutBe32(out, waveOffsets[w]);
        PutBe32(out, static_cast<uint32_t>(wave.frames.size()));
        PutBe32(out, 0);
        PutBe32(out, static_cast<uint32_t>(wave.tuneCents));
        PutBe32(out, static_cast<uint32_t>(wave.loopIndex));
        PutBe32(out, 0xA5A5A5A5);  // the stored wave number means nothing
    }
    // The table opens with four 16-bit words, the third holding the count, and then 48-byte
    // records (start, end, 40 zeros).
    layout.loopTable = static_cast<uint32_t>(out.size());
    PutBe16(out, 0);
    PutBe16(out, 0);
    PutBe16(out, static_cast<uint32_t>(loopCount));
    PutBe16(out, 0);
    for (const BankLoop& loop : bank.loops) {
        PutBe32(out, loop.start);
        PutBe32(out, loop.end);
        PutZeros(out, 40);
    }
    // For n = 23: (2 × 23 + 2) × 23 = 1104 = 23 × 48, so the books follow the records directly.
    // For n = 30: 1860 against 1440, which leaves 420 zero bytes. For n = 0 the books sit right
    // after the 8-byte table header.
    layout.books = layout.loopTable + 8 + static_cast<uint32_t>((2 * loopCount + 2) * loopCount);
    out.resize(layout.books, 0);
    // Each wave gets a 264-byte book: the words 2 and 8, then its 128 coefficients big-endian.
    for (const BankWave& wave : bank.waves) {
        PutBe32(out, 2);
        PutBe32(out, 8);
        for (const int16_t coefficient : wave.book) {
            PutBe16(out, static_cast<uint16_t>(coefficient));
        }
    }
    // The body size can only be patched in once the length is known.
    SetBe32(out, 24, static_cast<uint32_t>(out.size() - kBankHeaderSize));
    return out;
}

// Writes a 20-byte track header, or 24 bytes when `extra` is present, followed by the event bytes.
// The event word holds their byte length, not a count of events.
Bytes TrackBytes(const SequenceTrack& track) {
    Bytes out;
    PutBe16(out, track.flags);
    PutBe16(out, track.patchNumber);
    PutBe16(out, 0);
    out.push_back(track.volume);
    out.push_back(track.pan);
    PutBe16(out, 0);
    PutBe16(out, track.tempo);
    PutBe16(out, track.division);
    PutBe16(out, track.extra ? 1 : 0);
    PutBe16(out, 0);
    PutBe16(out, static_cast<uint32_t>(track.events.size()));
    if (track.extra) {
        PutBe32(out, *track.extra);
    }
    out.insert(out.end(), track.events.begin(), track.events.end());
    return out;
}

// Every sequence's tracks are joined first, so the table can record sizes and offsets before the
// data is written.
Bytes SequenceBlockBytes(const std::vector<Sequence>& sequences) {
    std::vector<Bytes> data;
    for (const Sequence& sequence : sequences) {
        Bytes& bytes = data.emplace_back();
        for (const SequenceTrack& track : sequence.tracks) {
            const Bytes t = TrackBytes(track);
            bytes.insert(bytes.end(), t.begin(), t.end());
        }
    }
    Bytes out = {'S', 'S', 'E', 'Q'};
    PutZeros(out, 8);
    PutBe32(out, static_cast<uint32_t>(sequences.size()));
    PutZeros(out, 8);
    PutBe32(out, static_cast<uint32_t>(sequences.size() * 16));
    PutZeros(out, 4);
    // Offsets count from the first byte after the table: data sizes 23 and 27 give offsets 0 and
    // 23.
    uint32_t offset = 0;
    for (size_t i = 0; i < sequences.size(); ++i) {
        PutBe16(out, static_cast<uint32_t>(sequences[i].tracks.size()));
        PutBe16(out, 0);
        PutBe32(out, static_cast<uint32_t>(data[i].size()));
        PutBe32(out, offset);
        PutBe32(out, 0);
        offset += static_cast<uint32_t>(data[i].size());
    }
    for (const Bytes& bytes : data) {
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// The converter finds both blocks by the last 4-aligned copy of their tags.
void RequireNoTagAfter(const Bytes& block, std::string_view tag, size_t from) {
    // Starts at from + 4 so the block's own tag passes. Every 4-aligned position to the end is
    // checked, sample data included, so encoded bytes that happen to spell a tag make Build throw.
    for (size_t at = from + 4; at + 4 <= block.size(); at += 4) {
        if (std::equal(tag.begin(), tag.end(), block.begin() + static_cast<std::ptrdiff_t>(at))) {
            throw std::invalid_argument("sound block holds a stray " + std::string(tag));
        }
    }
}

}  // namespace

BuiltSound SoundBlock::Build() const {
    BuiltSound built;
    SoundLayout& layout = built.layout;
    // The samples are laid out first, so their relative offsets exist before BankBytes writes
    // them.
    const Bytes samples = SampleData(bank, layout.waveData);
    Bytes& out = built.bytes;
    out = BankBytes(bank, layout.waveData, layout);
    // Padding to 16 fixes where the sequence block starts.
    out.resize(RoundUp16(out.size()), 0);
    layout.sequenceBlock = static_cast<uint32_t>(out.size());
    // Derived from sizes alone: with three sequences the first track lies at sequenceBlock + 32 +
    // 48.
    layout.sequenceData = layout.sequenceBlock + kSequenceHeaderSize + static_cast<uint32_t>(sequences.size() * 16);
    const Bytes sequenceBlock = SequenceBlockBytes(sequences);
    out.insert(out.end(), sequenceBlock.begin(), sequenceBlock.end());
    out.resize(RoundUp16(out.size()), 0);
    layout.sampleData = static_cast<uint32_t>(out.size());
    // Only the layout is made absolute; the bank keeps offsets relative to the sample data.
    for (uint32_t& offset : layout.waveData) {
        offset += layout.sampleData;
    }
    out.insert(out.end(), samples.begin(), samples.end());
    // The checks need the finished image, since a stray tag may sit anywhere in it.
    RequireNoTagAfter(out, "SN64", 0);
    RequireNoTagAfter(out, "SSEQ", layout.sequenceBlock);
    return built;
}

// Row A starts from y[-2] = 1 and row B from y[-1] = 1, and each step applies the recurrence. With
// c1 = 1.9 and c2 = -0.95, book[0] = round(-0.95 × 2048) = -1946, book[8] = round(1.9 × 2048) =
// 3891, and book[9] = round(2.66 × 2048) = 5448. Entries 16 to 127 keep their zero initial value.
VadpcmBook OrderTwoBook(double c1, double c2) {
    VadpcmBook book{};
    // Responses of the 8 outputs to the sample before last (row A) and to
    // the last sample (row B).
    double older[2] = {1, 0};  // y[-2], y[-1] for row A
    double last[2] = {0, 1};   // the same for row B
    for (int k = 0; k < 8; ++k) {
        const double a = c1 * older[1] + c2 * older[0];
        const double b = c1 * last[1] + c2 * last[0];
        book[k] = static_cast<int16_t>(std::lround(a * 2048));
        book[8 + k] = static_cast<int16_t>(std::lround(b * 2048));
        older[0] = older[1];
        older[1] = a;
        last[0] = last[1];
        last[1] = b;
    }
    return book;
}

namespace {

// codes holds 4-bit two's-complement values, output the samples a decoder would rebuild, and error
// the sum of squared differences from the target.
struct GroupChoice {
    std::array<uint8_t, 8> codes{};
    std::array<int16_t, 8> output{};
    int64_t error = 0;
};

// Picks codes for 8 samples one after another, each the one that brings the
// output nearest its target given the codes before it.
GroupChoice EncodeGroup(std::span<const int16_t> target, std::span<const int16_t> a, std::span<const int16_t> b,
                        int scale, int16_t before, int16_t last) {
    GroupChoice choice;
    std::array<int64_t, 8> scaled{};
    for (int k = 0; k < 8; ++k) {
        // Predictions are in 1/2048 units, as the coefficients are.
        int64_t prediction = a[k] * int64_t{before} + b[k] * int64_t{last};
        // Each earlier residual acts as a new last sample, so its effect k - 1 - i outputs later
        // follows row b.
        for (int i = 0; i < k; ++i) {
            prediction += b[k - 1 - i] * scaled[i];
        }
        const double wanted = (target[k] * 2048.0 - static_cast<double>(prediction)) / (2048.0 * (1 << scale));
        // Four bits allow codes from -8 to 7; targets beyond that range saturate.
        const int code = std::clamp(static_cast<int>(std::lround(wanted)), -8, 7);
        scaled[k] = code * (1 << scale);
        // Shifting right by 11 divides by 2048 and floors.
        const int64_t y = std::clamp<int64_t>((prediction + scaled[k] * 2048) >> 11, -32768, 32767);
        // A code of -1 is stored as 15.
        choice.codes[k] = static_cast<uint8_t>(code & 15);
        choice.output[k] = static_cast<int16_t>(y);
        choice.error += (y - target[k]) * (y - target[k]);
    }
    return choice;
}

}  // namespace

Bytes VadpcmEncode(std::span<const int16_t> samples, const VadpcmBook& book) {
    std::vector<int16_t> padded(samples.begin(), samples.end());
    // Pads with zeros: 20 samples become 32, which makes two frames.
    padded.resize((padded.size() + 15) / 16 * 16, 0);
    Bytes frames;
    int16_t before = 0;
    int16_t last = 0;
    // Each 16-sample frame becomes 9 bytes, one header and eight code bytes, so 512 samples give
    // 288 bytes.
    for (size_t f = 0; f < padded.size(); f += 16) {
        GroupChoice best[2];
        int bestHeader = -1;
        int64_t bestError = std::numeric_limits<int64_t>::max();
        // 8 predictors × 13 scales = 104 trials per frame. The strict comparison keeps the first
        // of equal errors, with the lowest predictor and then the lowest scale.
        for (int predictor = 0; predictor < 8; ++predictor) {
            const auto rows = std::span(book).subspan(static_cast<size_t>(predictor) * 16, 16);
            // Scales up to 12 keep every scaled code within 16 bits.
            for (int scale = 0; scale <= 12; ++scale) {
                const GroupChoice first =
                    EncodeGroup(std::span(padded).subspan(f, 8), rows.first(8), rows.last(8), scale, before, last);
                // The second half continues from the first half's decoded outputs, not from its
                // targets.
                const GroupChoice second = EncodeGroup(std::span(padded).subspan(f + 8, 8), rows.first(8),
                                                       rows.last(8), scale, first.output[6], first.output[7]);
                if (first.error + second.error < bestError) {
                    bestError = first.error + second.error;
                    best[0] = first;
                    best[1] = second;
                    bestHeader = scale << 4 | predictor;
                }
            }
        }
        // Scale in the high nibble, predictor in the low: scale 3 with predictor 0 gives 0x30.
        frames.push_back(static_cast<uint8_t>(bestHeader));
        for (const GroupChoice& group : best) {
            for (int k = 0; k < 8; k += 2) {
                // Two codes per byte, the earlier one in the high nibble.
                frames.push_back(static_cast<uint8_t>(group.codes[k] << 4 | group.codes[k + 1]));
            }
        }
        // History carries decoded outputs, so the encoder stays in step with a decoder.
        before = best[1].output[6];
        last = best[1].output[7];
    }
    return frames;
}

// Sample i is amplitude × sin(2πi / period); with period 50, samples 0 and 25 are 0.
std::vector<int16_t> SineWave(size_t count, double period, double amplitude) {
    std::vector<int16_t> wave(count);
    for (size_t i = 0; i < count; ++i) {
        wave[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * static_cast<double>(i) / period)));
    }
    return wave;
}

// Writes the delta in 7-bit groups, most significant first, with 0x80 on every byte but the last:
// 200 becomes 0x81 0x48. The do-while makes 0 a single zero byte.
EventStream& EventStream::Event(uint32_t delta, std::initializer_list<uint8_t> codeAndParameters) {
    Bytes groups;
    do {
        groups.insert(groups.begin(), static_cast<uint8_t>((delta & 0x7F) | (groups.empty() ? 0 : 0x80)));
        delta >>= 7;
    } while (delta != 0);
    bytes_.insert(bytes_.end(), groups.begin(), groups.end());
    bytes_.insert(bytes_.end(), codeAndParameters.begin(), codeAndParameters.end());
    return *this;
}

}  // namespace fixture

namespace fixture {

namespace {

// The seed advances once per sample, so a seed always gives the same wave. Each value is (n -
// 10000) scaled by an envelope that falls linearly from 1 to 1/count, with n from 0 to 20000.
std::vector<int16_t> DecayingNoise(size_t count, uint32_t seed) {
    std::vector<int16_t> wave(count);
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double envelope = 1.0 - static_cast<double>(i) / static_cast<double>(count);
        wave[i] = static_cast<int16_t>(static_cast<int>((seed >> 16) % 20001) * envelope - 10000 * envelope);
    }
    return wave;
}

BankWave EncodedWave(const std::vector<int16_t>& samples, int32_t loopIndex, int32_t tuneCents = 0) {
    BankWave wave;
    // Every wave uses the same book, so predictor 0 always holds the same two-tap filter.
    wave.book = OrderTwoBook(1.9, -0.95);
    wave.frames = VadpcmEncode(samples, wave.book);
    wave.loopIndex = loopIndex;
    wave.tuneCents = tuneCents;
    return wave;
}

}  // namespace

SoundBlock DefaultSoundBlock() {
    using namespace sseq;
    SoundBlock block;
    SoundBank& bank = block.bank;
    bank.waves = {
        EncodedWave(SineWave(512, 50, 12000), 0),
        EncodedWave(SineWave(256, 25, 9000), -1, -150),
        EncodedWave(SineWave(384, 100, 15000), 1, 150),
        EncodedWave(DecayingNoise(256, 7), -1),
        EncodedWave(SineWave(256, 30, 20000), -1),
        EncodedWave(SineWave(64, 16, 3000), 7),  // used by no patch
        EncodedWave(SineWave(320, 40, 10000), 2),
    };
    // 23 is the smallest nonzero loop count BankBytes accepts. Waves 0, 2 and 6 use loops 0, 1 and
    // 2, and wave 5 uses the filler loop 7.
    bank.loops.assign(23, BankLoop{0, 16});
    bank.loops[0] = {0, 500};
    bank.loops[1] = {100, 300};
    bank.loops[2] = {40, 320};

    const BankSubpatch low{.keyHigh = 59};
    const BankSubpatch high{
        .volume = 100, .pan = 32, .keyLow = 60, .bendRange = 12, .waveIndex = 1, .attackTime = 10, .releaseTime = 500};
    const BankSubpatch single{
        .volume = 64, .pan = 100, .rootKey = 48, .waveIndex = 2, .attackTime = 1000, .releaseTime = 5000};
    const BankSubpatch kick{.melodic = 0, .rootKey = 36, .keyLow = 35, .keyHigh = 36, .waveIndex = 3};
    // The only use of wave 4: a later layer.
    const BankSubpatch snare{.melodic = 0, .rootKey = 38, .keyLow = 38, .keyHigh = 40, .waveIndex = 4};
    const BankSubpatch afterDrums{.volume = 126, .pan = 0, .waveIndex = 6, .releaseTime = 2};
    bank.subpatches = {low, high, single, kick, snare, afterDrums};
    // Patch {count, first}: patch 0 is layers 0 and 1 (keys up to 59, and 60 and up), patch 1 is
    // layer 2, patch 2 is the kick and snare pair, and patch 3 is layer 5.
    bank.patches = {{2, 0}, {1, 2}, {2, 3}, {1, 5}};

    SequenceTrack silent;
    silent.events = EventStream().Event(0, {kEnd}).bytes();

    SequenceTrack effect;
    effect.patchNumber = 1;
    // Note 60 on patch 1 reaches its single layer, which plays wave 2.
    effect.events = EventStream().Event(0, {kNoteOn, 60, 100}).Event(48, {kNoteOff, 60}).Event(0, {kEnd}).bytes();

    SequenceTrack melody;
    // Plays patch 0: note 48 falls in the low layer and note 72 in the high one. The 200-tick
    // delta takes two bytes.
    melody.events = EventStream()
                        .Event(0, {kVolume, 110})
                        .Event(0, {kPan, 70})
                        .Event(0, {kNoteOn, 48, 100})
                        .Event(24, {kBend, 0x00, 0x10})
                        .Event(24, {kBend, 0x00, 0x00})
                        .Event(48, {kNoteOff, 48})
                        .Event(0, {kNoteOn, 72, 90})
                        .Event(0, {kSustain, 127})
                        .Event(48, {kBend, 0x00, 0xE0})
                        .Event(0, {kCueTwo})
                        .Event(0, {kMarker32, 1, 2})
                        .Event(0, {kMarker35})
                        .Event(0, {kCueEleven, 5})
                        .Event(0, {kCueFifteen, 6})
                        .Event(200, {kBend, 0x00, 0x20})
                        .Event(48, {kNoteOff, 72})
                        .Event(0, {kSustain, 0})
                        .Event(0, {kEnd})
                        .bytes();
    SequenceTrack drums;
    drums.patchNumber = 2;
    drums.pan = 40;
    drums.tempo = 0;  // only the first track's tempo is read
    // Notes 36 and 38 select the kick and snare layers; 37 is never played.
    drums.events = EventStream()
                       .Event(0, {kNoteOn, 36, 120})
                       .Event(96, {kNoteOff, 36})
                       .Event(0, {kBend, 0x00, 0x08})
                       .Event(0, {kNoteOn, 38, 100})
                       .Event(96, {kNoteOff, 38})
                       .Event(0, {kEnd})
                       .bytes();
    SequenceTrack late;
    late.patchNumber = 3;
    // A present `extra` adds 4 header bytes and sets the flag word to 1.
    late.extra = 0x12345678;
    late.events = EventStream()
                      .Event(0, {kProgram, 3, 99})
                      .Event(0, {kNoteOn, 60, 127})
                      .Event(192, {kNoteOff, 60})
                      .Event(0, {kEnd})
                      .bytes();
    // Sequence 0 is one silent track, sequence 1 the effect, and sequence 2 holds three tracks.
    block.sequences = {{{silent}}, {{effect}}, {{melody, drums, late}}};
    return block;
}

// Patches {{A, B}, {}, {C}} become records {2, 0}, {0, 2}, {1, 3} over subpatches A, B, a default
// one, and C.
SoundBlock DefaultBlockWithPatches(const std::vector<std::vector<BankSubpatch>>& patches) {
    SoundBlock block = DefaultSoundBlock();
    block.bank.patches.clear();
    block.bank.subpatches.clear();
    for (const std::vector<BankSubpatch>& layers : patches) {
        const auto first = static_cast<uint16_t>(block.bank.subpatches.size());
        block.bank.patches.push_back({static_cast<uint16_t>(layers.size()), first});
        block.bank.subpatches.insert(block.bank.subpatches.end(), layers.begin(), layers.end());
        if (layers.empty()) {
            block.bank.subpatches.emplace_back();
        }
    }
    // Every track is reset to patch 0, since the default tracks name patches 1 to 3, which the new
    // list may not have.
    for (Sequence& sequence : block.sequences) {
        for (SequenceTrack& track : sequence.tracks) {
            track.patchNumber = 0;
        }
    }
    return block;
}

}  // namespace fixture
