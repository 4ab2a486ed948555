#include "sound/sn64_bank.h"

#include <algorithm>
#include <cstring>

#include "common/byteorder.h"
#include "common/log.h"
#include "rom/rom_image.h"
#include "sound/block_scan.h"
#include "sound/rom_fields.h"

Sn64Bank sn64Bank;

namespace {

constexpr int64_t kHeaderSize = 56;
constexpr int64_t kPatchSize = 4;
constexpr int64_t kSubpatchSize = 20;
constexpr int64_t kWaveSize = 24;
constexpr int64_t kLoopTableHeaderSize = 8;
constexpr int64_t kLoopSize = 48;
constexpr int64_t kBookSize = 264;
constexpr int64_t kBookCoefficientsOffset = 8;

void RequireInImage(int64_t offset, int64_t count, int64_t recordSize, const char* table) {
    if (!romImage.Contains(offset, count * recordSize)) {
        Sys_Error("Sound_ProcessSN64: %s lies outside the ROM image", table);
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

BankLayout ConvertHeader(int64_t bank) {
    RequireInImage(bank, 1, kHeaderSize, "Header");
    for (int64_t field : {4, 32, 12, 24}) {
        SwapInPlace32(RomField(bank + field));
    }
    for (int64_t field = 36; field <= 46; field += 2) {
        SwapInPlace16(RomField(bank + field));
    }
    BankLayout layout;
    layout.bodySize = RomField32(bank + 24);
    layout.patchCount = RomField16(bank + 36);
    layout.subpatchCount = RomField16(bank + 40);
    layout.waveCount = RomField16(bank + 44);
    const int64_t patchBytes = layout.patchCount * RomField16(bank + 38);
    const int64_t subpatchBytes = layout.subpatchCount * RomField16(bank + 42);
    const int64_t waveBytes = layout.waveCount * RomField16(bank + 46);
    layout.patches = bank + kHeaderSize;
    layout.subpatches = bank + 60 + patchBytes;
    layout.waves = bank + 64 + patchBytes + subpatchBytes;
    layout.loopTable = layout.waves + waveBytes;
    return layout;
}

void ConvertPatches(const BankLayout& layout) {
    RequireInImage(layout.patches, layout.patchCount, kPatchSize, "Patch table");
    for (int64_t i = 0; i < layout.patchCount; ++i) {
        SwapInPlace16(RomField(layout.patches + i * kPatchSize + 2));  // numSubpatches at 0 stays little-endian
    }
}

void ConvertSubpatches(const BankLayout& layout) {
    RequireInImage(layout.subpatches, layout.subpatchCount, kSubpatchSize, "Subpatch table");
    for (int64_t i = 0; i < layout.subpatchCount; ++i) {
        for (int64_t field : {10, 12, 16}) {
            SwapInPlace16(RomField(layout.subpatches + i * kSubpatchSize + field));
        }
    }
}

void ConvertWaves(const BankLayout& layout) {
    RequireInImage(layout.waves, layout.waveCount, kWaveSize, "Wave table");
    for (int64_t i = 0; i < layout.waveCount; ++i) {
        const int64_t wave = layout.waves + i * kWaveSize;
        for (int64_t field : {4, 0, 16, 12}) {
            SwapInPlace32(RomField(wave + field));
        }
        const auto waveNumber = static_cast<uint32_t>(i);
        std::memcpy(RomField(wave + 20), &waveNumber, sizeof waveNumber);
    }
}

void ConvertLoops(BankLayout& layout) {
    RequireInImage(layout.loopTable, 1, kLoopTableHeaderSize, "Loop table");
    for (int64_t field : {4, 0, 6}) {
        SwapInPlace16(RomField(layout.loopTable + field));
    }
    layout.loopCount = RomField16(layout.loopTable + 4);
    layout.loops = layout.loopTable + kLoopTableHeaderSize;
    RequireInImage(layout.loops, layout.loopCount, kLoopSize, "Loop table");
    for (int64_t i = 0; i < layout.loopCount; ++i) {
        SwapInPlace32(RomField(layout.loops + i * kLoopSize));
        SwapInPlace32(RomField(layout.loops + i * kLoopSize + 4));
    }
    layout.books = layout.loops + (2 * layout.loopCount + 2) * layout.loopCount;
}

void ConvertBooks(const BankLayout& layout) {
    RequireInImage(layout.books, layout.waveCount, kBookSize, "Predictor book table");
    for (int64_t i = 0; i < layout.waveCount; ++i) {
        const int64_t book = layout.books + i * kBookSize;
        SwapInPlace32(RomField(book + 4));
        SwapInPlace32(RomField(book));
        for (int64_t c = 0; c < kPredictorCount * kPredictorOrder; ++c) {
            SwapInPlace16(RomField(book + kBookCoefficientsOffset + 2 * c));
        }
    }
}

SubpatchEntry ReadSubpatch(int64_t at) {
    const uint8_t* p = RomField(at);
    return {p[1], p[2], p[3], p[4], p[6], p[7], p[9], RomField16(at + 10), static_cast<int16_t>(RomField16(at + 12)),
            static_cast<int16_t>(RomField16(at + 16))};
}

// The converted records, copied out of the image.
void ReadTables(const BankLayout& layout) {
    for (int64_t i = 0; i < layout.patchCount; ++i) {
        const int64_t patch = layout.patches + i * kPatchSize;
        sn64Bank.patches.push_back({ReadLe16(RomField(patch)), RomField16(patch + 2)});
    }
    for (int64_t i = 0; i < layout.subpatchCount; ++i) {
        sn64Bank.subpatches.push_back(ReadSubpatch(layout.subpatches + i * kSubpatchSize));
    }
    const int64_t afterSubpatches = layout.subpatches + layout.subpatchCount * kSubpatchSize;
    if (romImage.Contains(afterSubpatches, kSubpatchSize)) {
        sn64Bank.recordAfterSubpatches = ReadSubpatch(afterSubpatches);
    }
    for (int64_t i = 0; i < layout.waveCount; ++i) {
        const int64_t w = layout.waves + i * kWaveSize;
        sn64Bank.waves.push_back({RomField32(w), RomField32(w + 4), static_cast<int32_t>(RomField32(w + 12)),
                                  static_cast<int32_t>(RomField32(w + 16)), RomField32(w + 20)});
    }
    for (int64_t i = 0; i < layout.loopCount; ++i) {
        const int64_t loop = layout.loops + i * kLoopSize;
        sn64Bank.loops.push_back({RomField32(loop), RomField32(loop + 4)});
    }
    for (int64_t i = 0; i < layout.waveCount; ++i) {
        PredictorBook& book = sn64Bank.books.emplace_back();
        std::memcpy(book.data(), RomField(layout.books + i * kBookSize + kBookCoefficientsOffset), sizeof book);
    }
    if (romImage.Contains(layout.loops, 8)) {
        sn64Bank.loopRecordZero = {RomField32(layout.loops), RomField32(layout.loops + 4)};
    }
}

// A patch's layers must lie in the subpatch table. A patch without layers
// still has a first layer: the record at firstSubpatch, which may be the one
// right after the table.
bool HasItsSubpatches(const PatchEntry& patch) {
    const size_t count = sn64Bank.subpatches.size();
    if (patch.numSubpatches > 0) {
        return size_t{patch.firstSubpatch} + patch.numSubpatches <= count;
    }
    return patch.firstSubpatch < count || (patch.firstSubpatch == count && sn64Bank.recordAfterSubpatches);
}

void CheckIndices() {
    const auto subpatchCount = static_cast<int64_t>(sn64Bank.subpatches.size());
    for (size_t i = 0; i < sn64Bank.patches.size(); ++i) {
        const PatchEntry& patch = sn64Bank.patches[i];
        if (!HasItsSubpatches(patch)) {
            const int64_t last = patch.firstSubpatch + std::max<int64_t>(patch.numSubpatches, 1) - 1;
            Sys_Error("Sound_ProcessSN64: Patch %zu names subpatches %i to %lli, the bank has %lli", i,
                      patch.firstSubpatch, static_cast<long long>(last), static_cast<long long>(subpatchCount));
        }
        for (const SubpatchEntry& layer : Bank_Layers(patch)) {
            if (layer.waveIndex >= sn64Bank.waves.size()) {
                Sys_Error("Sound_ProcessSN64: Subpatch %td names wave %i, the bank has %zu",
                          &layer - sn64Bank.subpatches.data(), layer.waveIndex, sn64Bank.waves.size());
            }
        }
    }
    const std::vector<bool> used = Bank_UsedWaves();
    for (size_t w = 0; w < used.size(); ++w) {
        const int32_t loop = sn64Bank.waves[w].loopIndex;
        if (used[w] && loop != -1 && (loop < 0 || static_cast<size_t>(loop) >= sn64Bank.loops.size())) {
            Sys_Error("Sound_ProcessSN64: Wave %zu names loop %i, the bank has %zu", w, loop, sn64Bank.loops.size());
        }
    }
}

int32_t FindFirstDrumPatch() {
    for (size_t i = 0; i < sn64Bank.patches.size(); ++i) {
        if (Bank_FirstLayer(sn64Bank.patches[i]).melodic == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}

}  // namespace

void Sound_ProcessSN64() {
    Log_Progress("Processing SN64 Banks...");
    const std::optional<int64_t> found = Sound_FindTaggedBlock("SN64");
    if (!found) {
        Sys_Error("Sound_ProcessSN64: Invalid SN64 id!");
    }
    sn64Bank = Sn64Bank{};
    sn64Bank.start = *found;

    BankLayout layout = ConvertHeader(sn64Bank.start);
    ConvertPatches(layout);
    ConvertSubpatches(layout);
    ConvertWaves(layout);
    ConvertLoops(layout);
    ConvertBooks(layout);
    ReadTables(layout);
    CheckIndices();

    sn64Bank.firstDrumPatch = FindFirstDrumPatch();
    sn64Bank.bankSpan = layout.bodySize + ((8u - layout.bodySize) % 16u) + 56u;
}

std::span<const SubpatchEntry> Bank_Layers(const PatchEntry& patch) {
    return std::span(sn64Bank.subpatches).subspan(patch.firstSubpatch, patch.numSubpatches);
}

const SubpatchEntry& Bank_FirstLayer(const PatchEntry& patch) {
    if (patch.firstSubpatch < sn64Bank.subpatches.size()) {
        return sn64Bank.subpatches[patch.firstSubpatch];
    }
    return *sn64Bank.recordAfterSubpatches;
}

std::vector<bool> Bank_UsedWaves() {
    std::vector<bool> used(sn64Bank.waves.size(), false);
    for (const PatchEntry& patch : sn64Bank.patches) {
        for (const SubpatchEntry& layer : Bank_Layers(patch)) {
            used[layer.waveIndex] = true;
        }
        // The first layer of a patch without layers plays its wave only when
        // it names one of the bank's.
        if (patch.numSubpatches == 0) {
            const uint16_t wave = Bank_FirstLayer(patch).waveIndex;
            if (wave < used.size()) {
                used[wave] = true;
            }
        }
    }
    return used;
}
