#include "music/sseq.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>

#include "common/byteorder.h"
#include "common/log.h"
#include "rom/rom_image.h"
#include "sound/block_scan.h"
#include "sound/rom_fields.h"
#include "sound/sn64_bank.h"

SseqBlock sseqBlock;
std::vector<MidiSequence> midiSequences;
int32_t sequenceCount = 0;

namespace {

constexpr int64_t kHeaderSize = 32;
constexpr int64_t kEntrySize = 16;
constexpr int64_t kTrackHeaderSize = 20;
constexpr int64_t kExtraSize = 4;
constexpr uint16_t kMultiTrackFlag = 0x0100;
constexpr int kNoNoteYet = -1;
constexpr uint32_t kSlowestTempo = 0xFFFFFF;  // microseconds per quarter note in 3 bytes

// Event codes of the track streams.
enum EventCode : uint8_t {
    kCueTwo = 2,
    kProgram = 7,
    kPitchBend = 9,
    kCueEleven = 11,
    kVolume = 12,
    kPan = 13,
    kSustain = 14,
    kCueFifteen = 15,
    kNoteOn = 17,
    kNoteOff = 18,
    kMarker32 = 32,
    kEndOfTrack = 34,
    kMarker35 = 35,
};

// Working storage of one track's MIDI events, cleared before each track.
std::array<uint8_t, kTrackBufferSize> trackBuffer;

uint8_t ChannelOfTrack(int track) {
    return static_cast<uint8_t>(track < 9 ? track : track + 1);
}

// Drum kits are numbered from 0 from the first drum patch on; bank select 1
// tells them apart.
uint8_t ProgramNumber(uint32_t patchNumber) {
    const uint32_t p = patchNumber & 0xFF;
    const auto firstDrum = static_cast<uint32_t>(sn64Bank.firstDrumPatch);
    return static_cast<uint8_t>(p < firstDrum ? p : p - firstDrum);
}

uint32_t MicrosecondsPerQuarter(uint16_t tempo) {
    return std::min<uint32_t>(60000000u / tempo, kSlowestTempo);
}

// Converts one track's event bytes to MIDI events in the track buffer.
class TrackConverter {
public:
    TrackConverter(std::span<const uint8_t> events, int sequence, int track, uint16_t patchNumber)
        : events_(events),
          sequence_(sequence),
          track_(track),
          channel_(ChannelOfTrack(track)),
          patchNumber_(patchNumber),
          patch_(sn64Bank.patches[patchNumber]) {
        trackBuffer.fill(0);
    }

    // Each opening event has the delta time 0; only track 0 sets the tempo.
    void WriteOpening(std::optional<uint16_t> tempo, uint8_t volume, uint8_t pan) {
        if (tempo) {
            const uint32_t quarter = MicrosecondsPerQuarter(*tempo);
            Put({0x00, 0xFF, 0x51, 0x03, static_cast<uint8_t>(quarter >> 16), static_cast<uint8_t>(quarter >> 8),
                 static_cast<uint8_t>(quarter)});
        }
        if (Bank_FirstLayer(patch_).melodic == 0) {
            Put({0x00, Status(0xB0), 0x00, 0x01});
        }
        Put({0x00, Status(0xC0), ProgramNumber(patchNumber_)});
        Put({0x00, Status(0xB0), 0x07, volume});
        Put({0x00, Status(0xB0), 0x0A, pan});
    }

    void ConvertEvents() {
        while (!ConvertEvent()) {
        }
    }

    std::span<const uint8_t> Output() const { return std::span(trackBuffer).first(length_); }

private:
    uint8_t Status(uint8_t kind) const { return static_cast<uint8_t>(kind | channel_); }

    void Put(std::initializer_list<uint8_t> bytes) {
        if (length_ + bytes.size() > trackBuffer.size()) {
            Sys_Error("Sound_ProcessSSEQ: Track %i of sequence %03d overflows the %i-byte track buffer", track_,
                      sequence_, kTrackBufferSize);
        }
        std::copy(bytes.begin(), bytes.end(), trackBuffer.begin() + static_cast<std::ptrdiff_t>(length_));
        length_ += bytes.size();
    }

    uint8_t Peek() const {
        if (position_ >= events_.size()) {
            Sys_Error("Sound_ProcessSSEQ: Track %i of sequence %03d ends without an end-of-track event", track_,
                      sequence_);
        }
        return events_[position_];
    }

    uint8_t Next() {
        const uint8_t byte = Peek();
        ++position_;
        return byte;
    }

    // A delta time is copied byte for byte: the bytes with bit 7 set and the
    // first byte with bit 7 clear.
    void CopyDelta() {
        uint8_t byte = 0;
        do {
            byte = Next();
            Put({byte});
        } while ((byte & 0x80) != 0);
    }

    // Returns true at the end of the track. A code outside the table is not
    // consumed: it is read again as the first byte of the next delta time.
    bool ConvertEvent() {
        CopyDelta();
        const uint8_t code = Peek();
        switch (code) {
            case kCueTwo:
                ++position_;
                WriteCue(code);
                return false;
            case kProgram: {
                ++position_;
                const uint8_t program = Next();
                Next();
                Put({Status(0xC0), ProgramNumber(program)});
                return false;
            }
            case kPitchBend: {
                ++position_;
                const uint8_t low = Next();
                const uint8_t high = Next();
                WriteBend(low, high);
                return false;
            }
            case kCueEleven:
            case kCueFifteen:
                ++position_;
                Next();
                WriteCue(code);
                return false;
            case kVolume:
            case kPan:
            case kSustain: {
                ++position_;
                const uint8_t controller = code == kVolume ? 0x07 : code == kPan ? 0x0A : 0x40;
                Put({Status(0xB0), controller, Next()});
                return false;
            }
            case kNoteOn: {
                ++position_;
                const uint8_t key = Next();
                const uint8_t velocity = Next();
                Put({Status(0x90), key, velocity});
                latestKey_ = key;
                return false;
            }
            case kNoteOff:
                ++position_;
                Put({Status(0x90), Next(), 0x00});
                return false;
            case kMarker32: {
                ++position_;
                const uint8_t first = Next();
                const uint8_t second = Next();
                Put({0xFF, 0x7F, 0x04, 0x00, kMarker32, first, second});
                return false;
            }
            case kEndOfTrack:
                ++position_;
                Put({0xFF, 0x2F, 0x00});
                return true;
            case kMarker35:
                ++position_;
                Put({0xFF, 0x7F, 0x02, 0x00, kMarker35});
                return false;
            default:
                return false;
        }
    }

    // A cue-point meta event naming the code.
    void WriteCue(uint8_t code) {
        char text[32];
        const int length = std::snprintf(text, sizeof text, "UNKNOWN EVENT: 0x%x", code);
        Put({0xFF, 0x07, static_cast<uint8_t>(length)});
        for (int i = 0; i < length; ++i) {
            Put({static_cast<uint8_t>(text[i])});
        }
    }

    // The layer of the latest note's key among the patch's layers; the first
    // layer before any note, or when no layer's key range holds the key.
    const SubpatchEntry& CurrentLayer() const {
        if (latestKey_ != kNoNoteYet) {
            for (const SubpatchEntry& layer : Bank_Layers(patch_)) {
                if (layer.keyLow <= latestKey_ && latestKey_ <= layer.keyHigh) {
                    return layer;
                }
            }
        }
        return Bank_FirstLayer(patch_);
    }

    // The bend parameter is little-endian, unlike every other field of the
    // block. A melodic layer's bend range is sent (registered parameter 0,
    // semitones and cents, then deselected) whenever it changes.
    void WriteBend(uint8_t low, uint8_t high) {
        const SubpatchEntry& layer = CurrentLayer();
        if (layer.melodic != 0 && layer.bendRange != sentBendRange_) {
            sentBendRange_ = layer.bendRange;
            const uint8_t control = Status(0xB0);
            Put({control, 0x65, 0x00, 0x00, control, 0x64, 0x00, 0x00, control, 0x06, layer.bendRange, 0x00,
                 control, 0x26, 0x00, 0x00, control, 0x65, 0x7F, 0x00, control, 0x64, 0x7F, 0x00});
        }
        const int value = std::clamp<int>(static_cast<int16_t>(low | high << 8), -8192, 8191) + 8192;
        Put({Status(0xE0), static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>(value >> 7)});
    }

    std::span<const uint8_t> events_;
    size_t position_ = 0;
    size_t length_ = 0;
    int sequence_;
    int track_;
    uint8_t channel_;
    uint16_t patchNumber_;
    const PatchEntry& patch_;
    int latestKey_ = kNoNoteYet;
    uint8_t sentBendRange_ = 0;
};


[[noreturn]] void TrackOutsideImage(int track, int sequence) {
    Sys_Error("Sound_ProcessSSEQ: Track %i of sequence %03d lies outside the ROM image", track, sequence);
}

// Converts track `track` of sequence `sequence`, whose header starts at
// `at`; returns where the next track starts.
int64_t ConvertTrack(int sequence, int track, int64_t at, MidiSequence& midi) {
    if (!romImage.Contains(at, kTrackHeaderSize)) {
        TrackOutsideImage(track, sequence);
    }
    for (int64_t field : {0, 2, 10, 12, 18, 14}) {
        SwapInPlace16(RomField(at + field));
    }
    const bool hasExtra = RomField16(at + 14) != 0;
    const int64_t headerSize = kTrackHeaderSize + (hasExtra ? kExtraSize : 0);
    if (hasExtra) {
        if (!romImage.Contains(at, headerSize)) {
            TrackOutsideImage(track, sequence);
        }
        SwapInPlace32(RomField(at + kTrackHeaderSize));
    }
    if (midi.tracks.size() >= 2 && (RomField16(at) & kMultiTrackFlag) == 0) {
        Sys_Error("Sound_ProcessSSEQ: bad track %i offset [entry %03d]\n", track, sequence);
    }
    const uint16_t patchNumber = RomField16(at + 2);
    if (patchNumber >= sn64Bank.patches.size()) {
        Sys_Error("Sound_ProcessSSEQ: Track %i of sequence %03d plays patch %i, the bank has %zu", track, sequence,
                  patchNumber, sn64Bank.patches.size());
    }
    const uint16_t tempo = RomField16(at + 10);
    if (track == 0 && tempo == 0) {
        Sys_Error("Sound_ProcessSSEQ: Track 0 of sequence %03d has tempo 0", sequence);
    }
    const int64_t eventLength = RomField16(at + 18);
    if (!romImage.Contains(at + headerSize, eventLength)) {
        TrackOutsideImage(track, sequence);
    }
    WriteBe16(midi.header.data() + 12, RomField16(at + 12));

    const uint8_t* header = RomField(at);
    TrackConverter converter(std::span<const uint8_t>(RomField(at + headerSize), static_cast<size_t>(eventLength)),
                             sequence, track, patchNumber);
    converter.WriteOpening(track == 0 ? std::optional<uint16_t>(tempo) : std::nullopt, header[6], header[7]);
    converter.ConvertEvents();

    const std::span<const uint8_t> output = converter.Output();
    MidiTrack& converted = midi.tracks[static_cast<size_t>(track)];
    converted.data = Mem_Alloc(static_cast<int32_t>(output.size()));
    std::copy(output.begin(), output.end(), converted.data.data());
    midi.totalSize += static_cast<int32_t>(output.size()) + 8;
    return at + headerSize + eventLength;
}

MidiSequence StartSequence(uint16_t trackCount) {
    MidiSequence midi;
    std::memcpy(midi.header.data(), "MThd", 4);
    WriteBe32(midi.header.data() + 4, 6);
    WriteBe16(midi.header.data() + 8, 1);
    WriteBe16(midi.header.data() + 10, trackCount);
    midi.totalSize = 14;
    midi.tracks.resize(trackCount);
    return midi;
}

int32_t ConvertHeader(int64_t block) {
    if (!romImage.Contains(block, kHeaderSize)) {
        Sys_Error("Sound_ProcessSSEQ: Header lies outside the ROM image");
    }
    for (int64_t field : {24, 12, 4}) {
        SwapInPlace32(RomField(block + field));
    }
    const auto count = static_cast<int32_t>(RomField32(block + 12));
    if (count < 1) {
        return 0;  // no sequence record: no music lumps
    }
    if (count > kMaxSequences) {
        Sys_Error("Sound_ProcessSSEQ: %i sequences, more than the %i music lump names", count, kMaxSequences);
    }
    if (!romImage.Contains(block + kHeaderSize, int64_t{count} * kEntrySize)) {
        Sys_Error("Sound_ProcessSSEQ: Sequence table lies outside the ROM image");
    }
    return count;
}

}  // namespace

void Sound_ProcessSSEQ() {
    Log_Progress("Processing SSEQ Tracks...");
    const std::optional<int64_t> found = Sound_FindTaggedBlock("SSEQ");
    if (!found) {
        Sys_Error("Sound_ProcessSSEQ: Invalid SSEQ id!");
    }
    const int64_t block = *found;
    const int32_t count = ConvertHeader(block);
    sseqBlock = SseqBlock{};
    sseqBlock.start = block;
    sseqBlock.tableSize = RomField32(block + 24);
    midiSequences.clear();
    midiSequences.reserve(static_cast<size_t>(count));
    sequenceCount = 0;

    int64_t position = block + kHeaderSize + sseqBlock.tableSize;
    for (int32_t t = 0; t < count; ++t) {
        Log_Progress("Converting track %03d", t);
        const int64_t entry = block + kHeaderSize + int64_t{t} * kEntrySize;
        SwapInPlace32(RomField(entry + 4));
        SwapInPlace16(RomField(entry));
        SwapInPlace32(RomField(entry + 8));
        const uint16_t trackCount = RomField16(entry);
        if (trackCount > kMaxTracks) {
            Sys_Error("Sound_ProcessSSEQ: Sequence %03d has %i tracks, more than %i", t, trackCount, kMaxTracks);
        }
        MidiSequence& midi = midiSequences.emplace_back(StartSequence(trackCount));
        int64_t at = position;
        for (int track = 0; track < trackCount; ++track) {
            at = ConvertTrack(t, track, at, midi);
        }
        sseqBlock.lastSequenceSize = static_cast<int32_t>(RomField32(entry + 4));
        sseqBlock.lastSequenceOffset = RomField32(entry + 8);
        position += sseqBlock.lastSequenceSize;
        sequenceCount = t + 1;
    }
}
