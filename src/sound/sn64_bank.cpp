/*
 * Locates the SN64 bank by its tag and converts its header and tables to host order in the
 * SoundImage. It then copies the records into an Sn64Bank and checks their cross-references. The
 * steps in ParseBank must run in order. Table positions and counts come from the already converted
 * header. ConvertLoops sets loopCount and the book position that ConvertBooks uses. ReadTables
 * comes after every conversion, so records that share bytes read the converted values. Layers,
 * FirstLayer and UsedWaves index without further checks, relying on CheckIndices having passed.
 */
#include "sound/sn64_bank.h"

#include <algorithm>
#include <cstring>

#include "common/byteorder.h"
#include "common/error.h"

namespace sound {

namespace {

constexpr int64_t kHeaderSize = 56;
constexpr int64_t kPatchSize = 4;
constexpr int64_t kSubpatchSize = 20;
constexpr int64_t kWaveSize = 24;
constexpr int64_t kLoopTableHeaderSize = 8;
constexpr int64_t kLoopSize = 48;
constexpr int64_t kBookSize = 264;
constexpr int64_t kBookCoefficientsOffset = 8;

void RequireInImage(const SoundImage& image, int64_t offset, int64_t count, int64_t recordSize, const char* table) {
    // The counts come from 16-bit fields and the record sizes are small, so count * recordSize
    // cannot overflow int64_t.
    if (!image.Contains(offset, count * recordSize)) {
        common::Fail("Sound_ProcessSN64: %s lies outside the ROM image", table);
    }
}

// Where the tables lie, from the converted header.
struct BankLayout {
    int64_t patches = 0;
    int64_t subpatches = 0;
    int64_t waves = 0;
    int64_t loopTable = 0;
    int64_t loops = 0;
    int64_t books = 0;
    int64_t patchCount = 0;
    int64_t subpatchCount = 0;
    int64_t waveCount = 0;
    int64_t loopCount = 0;
    uint32_t bodySize = 0;
};

BankLayout ConvertHeader(SoundImage& image, int64_t bank) {
    RequireInImage(image, bank, 1, kHeaderSize, "Header");
    for (int64_t field : {4, 32, 12, 24}) {
        image.ToHost32(bank + field);
    }
    for (int64_t field = 36; field <= 46; field += 2) {
        image.ToHost16(bank + field);
    }
    BankLayout layout;
    layout.bodySize = image.Host32(bank + 24);
    layout.patchCount = image.Host16(bank + 36);
    layout.subpatchCount = image.Host16(bank + 40);
    layout.waveCount = image.Host16(bank + 44);
    // Table extents use the record sizes stored in the header, while stepping through the records
    // uses the fixed constants.
    const int64_t patchBytes = layout.patchCount * image.Host16(bank + 38);
    const int64_t subpatchBytes = layout.subpatchCount * image.Host16(bank + 42);
    const int64_t waveBytes = layout.waveCount * image.Host16(bank + 46);
    layout.patches = bank + kHeaderSize;
    // There is a 4-byte gap after the patch table. For example, 10 patches of 4 bytes occupy 56 to
    // 95, and the subpatches begin at 100.
    layout.subpatches = bank + 60 + patchBytes;
    layout.waves = bank + 64 + patchBytes + subpatchBytes;
    layout.loopTable = layout.waves + waveBytes;
    return layout;
}

void ConvertPatches(SoundImage& image, const BankLayout& layout) {
    RequireInImage(image, layout.patches, layout.patchCount, kPatchSize, "Patch table");
    for (int64_t i = 0; i < layout.patchCount; ++i) {
        // Only firstSubpatch is converted. ReadTables later reads numSubpatches with ReadLe16.
        image.ToHost16(layout.patches + i * kPatchSize + 2);  // numSubpatches at 0 stays little-endian
    }
}

void ConvertSubpatches(SoundImage& image, const BankLayout& layout) {
    RequireInImage(image, layout.subpatches, layout.subpatchCount, kSubpatchSize, "Subpatch table");
    for (int64_t i = 0; i < layout.subpatchCount; ++i) {
        // These are waveIndex, attackTime and releaseTime. The other fields used are single bytes.
        for (int64_t field : {10, 12, 16}) {
            image.ToHost16(layout.subpatches + i * kSubpatchSize + field);
        }
    }
}

void ConvertWaves(SoundImage& image, const BankLayout& layout) {
    RequireInImage(image, layout.waves, layout.waveCount, kWaveSize, "Wave table");
    for (int64_t i = 0; i < layout.waveCount; ++i) {
        const int64_t wave = layout.waves + i * kWaveSize;
        for (int64_t field : {4, 0, 16, 12}) {
            image.ToHost32(wave + field);
        }
        const auto waveNumber = static_cast<uint32_t>(i);
        // The stored waveNumber is overwritten with the record's position in the table.
        image.PutHost32(wave + 20, waveNumber);
    }
}

void ConvertLoops(SoundImage& image, BankLayout& layout) {
    RequireInImage(image, layout.loopTable, 1, kLoopTableHeaderSize, "Loop table");
    // Only the count at offset 4 is read back. The fields at 0 and 6 are converted but never used
    // here.
    for (int64_t field : {4, 0, 6}) {
        image.ToHost16(layout.loopTable + field);
    }
    layout.loopCount = image.Host16(layout.loopTable + 4);
    layout.loops = layout.loopTable + kLoopTableHeaderSize;
    RequireInImage(image, layout.loops, layout.loopCount, kLoopSize, "Loop table");
    for (int64_t i = 0; i < layout.loopCount; ++i) {
        // Only loopStart and loopEnd are converted; the rest of each 48-byte record is left as it
        // is.
        image.ToHost32(layout.loops + i * kLoopSize);
        image.ToHost32(layout.loops + i * kLoopSize + 4);
    }
    // For example, with 3 loops the books begin (6 + 2) * 3 = 24 bytes past the loops, inside loop
    // record 0. With 0 loops they begin exactly at the loops.
    layout.books = layout.loops + (2 * layout.loopCount + 2) * layout.loopCount;
}

void ConvertBooks(SoundImage& image, const BankLayout& layout) {
    RequireInImage(image, layout.books, layout.waveCount, kBookSize, "Predictor book table");
    for (int64_t i = 0; i < layout.waveCount; ++i) {
        const int64_t book = layout.books + i * kBookSize;
        image.ToHost32(book + 4);
        image.ToHost32(book);
        // There are 8 * 16 = 128 coefficients of 2 bytes each starting at offset 8, which together
        // fill the 264-byte book.
        for (int64_t c = 0; c < kPredictorCount * kPredictorOrder; ++c) {
            image.ToHost16(book + kBookCoefficientsOffset + 2 * c);
        }
    }
}

SubpatchEntry ReadSubpatch(const SoundImage& image, int64_t at) {
    // This reads without bounds checks, so callers must first confirm the 20 bytes lie in the
    // image.
    const uint8_t* p = image.At(at);
    return {p[1], p[2], p[3], p[4], p[6], p[7], p[9], image.Host16(at + 10), static_cast<int16_t>(image.Host16(at + 12)),
            static_cast<int16_t>(image.Host16(at + 16))};
}

// The converted records, copied out of the image.
void ReadTables(const SoundImage& image, const BankLayout& layout, Sn64Bank& bank) {
    for (int64_t i = 0; i < layout.patchCount; ++i) {
        const int64_t patch = layout.patches + i * kPatchSize;
        // numSubpatches was never converted, so it is read little-endian.
        bank.patches.push_back({common::ReadLe16(image.At(patch)), image.Host16(patch + 2)});
    }
    for (int64_t i = 0; i < layout.subpatchCount; ++i) {
        bank.subpatches.push_back(ReadSubpatch(image, layout.subpatches + i * kSubpatchSize));
    }
    const int64_t afterSubpatches = layout.subpatches + layout.subpatchCount * kSubpatchSize;
    // This record is read only when all 20 bytes fit in the image. Otherwise it stays empty.
    if (image.Contains(afterSubpatches, kSubpatchSize)) {
        bank.recordAfterSubpatches = ReadSubpatch(image, afterSubpatches);
    }
    for (int64_t i = 0; i < layout.waveCount; ++i) {
        const int64_t w = layout.waves + i * kWaveSize;
        bank.waves.push_back({image.Host32(w), image.Host32(w + 4), static_cast<int32_t>(image.Host32(w + 12)),
                                  static_cast<int32_t>(image.Host32(w + 16)), image.Host32(w + 20)});
    }
    for (int64_t i = 0; i < layout.loopCount; ++i) {
        const int64_t loop = layout.loops + i * kLoopSize;
        bank.loops.push_back({image.Host32(loop), image.Host32(loop + 4)});
    }
    for (int64_t i = 0; i < layout.waveCount; ++i) {
        PredictorBook& book = bank.books.emplace_back();
        // The coefficients are copied already in host order, 256 bytes per book.
        std::memcpy(book.data(), image.At(layout.books + i * kBookSize + kBookCoefficientsOffset), sizeof book);
    }
    // This is read whenever the 8 bytes fit, even with no loops. With 0 loops it holds book 0's
    // first two converted words, since the books then start at the loops.
    if (image.Contains(layout.loops, 8)) {
        bank.loopRecordZero = {image.Host32(layout.loops), image.Host32(layout.loops + 4)};
    }
}

// A patch's layers must lie in the subpatch table. A patch without layers
// still has a first layer: the record at firstSubpatch, which may be the one
// right after the table.
bool HasItsSubpatches(const Sn64Bank& bank, const PatchEntry& patch) {
    const size_t count = bank.subpatches.size();
    if (patch.numSubpatches > 0) {
        // For example, firstSubpatch 10 with 3 layers needs at least 13 subpatches, so a table of
        // 12 fails.
        return size_t{patch.firstSubpatch} + patch.numSubpatches <= count;
    }
    return patch.firstSubpatch < count || (patch.firstSubpatch == count && bank.recordAfterSubpatches);
}

void CheckIndices(const Sn64Bank& bank) {
    const auto subpatchCount = static_cast<int64_t>(bank.subpatches.size());
    for (size_t i = 0; i < bank.patches.size(); ++i) {
        const PatchEntry& patch = bank.patches[i];
        if (!HasItsSubpatches(bank, patch)) {
            // A patch without layers reports its single first layer, so the last index shown
            // equals the first.
            const int64_t last = patch.firstSubpatch + std::max<int64_t>(patch.numSubpatches, 1) - 1;
            common::Fail("Sound_ProcessSN64: Patch %zu names subpatches %i to %lli, the bank has %lli", i,
                      patch.firstSubpatch, static_cast<long long>(last), static_cast<long long>(subpatchCount));
        }
        for (const SubpatchEntry& layer : bank.Layers(patch)) {
            // Only the listed layers are checked here. The first layer of a patch without layers
            // may name any wave, and UsedWaves skips it when it names none of the bank's.
            if (layer.waveIndex >= bank.waves.size()) {
                common::Fail("Sound_ProcessSN64: Subpatch %td names wave %i, the bank has %zu",
                          &layer - bank.subpatches.data(), layer.waveIndex, bank.waves.size());
            }
        }
    }
    const std::vector<bool> used = bank.UsedWaves();
    for (size_t w = 0; w < used.size(); ++w) {
        const int32_t loop = bank.waves[w].loopIndex;
        // -1 means no loop. Any other negative value, or an index at or past the loop count,
        // fails, but only for used waves.
        if (used[w] && loop != -1 && (loop < 0 || static_cast<size_t>(loop) >= bank.loops.size())) {
            common::Fail("Sound_ProcessSN64: Wave %zu names loop %i, the bank has %zu", w, loop, bank.loops.size());
        }
    }
}

int32_t FindFirstDrumPatch(const Sn64Bank& bank) {
    for (size_t i = 0; i < bank.patches.size(); ++i) {
        // FirstLayer is safe here because CheckIndices has already confirmed every patch's first
        // layer exists.
        if (bank.FirstLayer(bank.patches[i]).melodic == 0) {
            return static_cast<int32_t>(i);
        }
    }
    // The result is also 0 when patch 0 itself is the first drum patch.
    return 0;
}

}  // namespace

Sn64Bank ParseBank(SoundImage& image, common::Log& log) {
    log.Progress("Processing SN64 Banks...");
    const std::optional<int64_t> found = FindTaggedBlock(image, "SN64");
    if (!found) {
        common::Fail("Sound_ProcessSN64: Invalid SN64 id!");
    }
    Sn64Bank bank;
    bank.start = *found;

    BankLayout layout = ConvertHeader(image, bank.start);
    ConvertPatches(image, layout);
    ConvertSubpatches(image, layout);
    ConvertWaves(image, layout);
    ConvertLoops(image, layout);
    ConvertBooks(image, layout);
    ReadTables(image, layout, bank);
    CheckIndices(bank);

    bank.firstDrumPatch = FindFirstDrumPatch(bank);
    // For example, bodySize 100 gives (8u - 100) % 16 = 4, so 100 + 4 + 56 = 160. That is 156
    // rounded up to 16, because 56 leaves 8 modulo 16.
    bank.bankSpan = layout.bodySize + ((8u - layout.bodySize) % 16u) + 56u;
    return bank;
}

std::span<const SubpatchEntry> Sn64Bank::Layers(const PatchEntry& patch) const {
    return std::span(subpatches).subspan(patch.firstSubpatch, patch.numSubpatches);
}

const SubpatchEntry& Sn64Bank::FirstLayer(const PatchEntry& patch) const {
    // A patch without layers whose firstSubpatch equals the table size falls through to the record
    // after the table, which HasItsSubpatches requires to be present.
    if (patch.firstSubpatch < subpatches.size()) {
        return subpatches[patch.firstSubpatch];
    }
    return *recordAfterSubpatches;
}

const LoopEntry* Sn64Bank::LoopRecord(int32_t loopIndex) const {
    if (loopIndex == -1) {
        return nullptr;
    }
    // Index 0 returns loopRecordZero, not loops[0], so the terminal header gets a record even when
    // the bank has no loops.
    return loopIndex == 0 ? &loopRecordZero : &loops[static_cast<size_t>(loopIndex)];
}

std::vector<bool> Sn64Bank::UsedWaves() const {
    std::vector<bool> used(waves.size(), false);
    for (const PatchEntry& patch : patches) {
        for (const SubpatchEntry& layer : Layers(patch)) {
            // The layer indices were range-checked by CheckIndices, so this needs no bounds test.
            used[layer.waveIndex] = true;
        }
        // The first layer of a patch without layers plays its wave only when
        // it names one of the bank's.
        if (patch.numSubpatches == 0) {
            const uint16_t wave = FirstLayer(patch).waveIndex;
            if (wave < used.size()) {
                used[wave] = true;
            }
        }
    }
    return used;
}

}  // namespace sound
