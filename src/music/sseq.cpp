/*
 * Converts the SSEQ block of the sound image into one in-memory MIDI sequence per record,
 * rewriting the block's header, record and track-header fields to host order in place as it reads
 * them. ConvertSequences checks the header through ConvertHeader, then for each record starts a
 * MidiSequence with StartSequence and walks its tracks with ConvertTrack. ConvertTrack validates a
 * track header and hands the event bytes to a TrackConverter. The converter writes the opening
 * events, then translates one event at a time into its fixed buffer until the end-of-track code.
 * Each result is copied into the sequence and totalSize grows to match; every failure ends the run
 * through common::Fail.
 */
#include "music/sseq.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>

#include "common/byteorder.h"
#include "common/error.h"

namespace music {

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

// Track 9 moves up to channel 10, so tracks 0–8 use channels 0–8 and tracks 9–14 use channels
// 10–15, all within a status byte's low nibble.
uint8_t ChannelOfTrack(int track) {
    return static_cast<uint8_t>(track < 9 ? track : track + 1);
}

// Drum kits are numbered from 0 from the first drum patch on; bank select 1
// tells them apart.
uint8_t ProgramNumber(const sound::Sn64Bank& bank, uint32_t patchNumber) {
    // Only the low byte counts. With a first drum patch of 96, patch 100 becomes program 4 and
    // patch 50 stays 50; the bank select written in WriteOpening keeps the two ranges apart.
    const uint32_t p = patchNumber & 0xFF;
    const auto firstDrum = static_cast<uint32_t>(bank.firstDrumPatch);
    return static_cast<uint8_t>(p < firstDrum ? p : p - firstDrum);
}

uint32_t MicrosecondsPerQuarter(uint16_t tempo) {
    // Beats per minute become microseconds per quarter note, so 120 gives 500000. Tempos 1 to 3
    // exceed the 3-byte maximum (60000000 / 3 = 20000000) and are clamped. Tempo 0 never arrives:
    // ConvertTrack refuses it on track 0, the only track that passes a tempo.
    return std::min<uint32_t>(60000000u / tempo, kSlowestTempo);
}

// Converts one track's event bytes to MIDI events in the track buffer.
class TrackConverter {
public:
    // The patch reference is taken from bank.patches here, so ConvertTrack must check the patch
    // number against the bank's size before building a converter.
    TrackConverter(const sound::Sn64Bank& bank, std::span<const uint8_t> events, int sequence, int track,
                   uint16_t patchNumber)
        : bank_(bank),
          events_(events),
          sequence_(sequence),
          track_(track),
          channel_(ChannelOfTrack(track)),
          patchNumber_(patchNumber),
          patch_(bank.patches[patchNumber]) {}

    // Each opening event has the delta time 0; only track 0 sets the tempo.
    void WriteOpening(std::optional<uint16_t> tempo, uint8_t volume, uint8_t pan) {
        // A set-tempo meta event (FF 51, length 3) carries the 24-bit microseconds value, most
        // significant byte first.
        if (tempo) {
            const uint32_t quarter = MicrosecondsPerQuarter(*tempo);
            Put({0x00, 0xFF, 0x51, 0x03, static_cast<uint8_t>(quarter >> 16), static_cast<uint8_t>(quarter >> 8),
                 static_cast<uint8_t>(quarter)});
        }
        // A patch whose first layer is not melodic gets bank select (controller 0) set to 1 ahead
        // of its program change.
        if (bank_.FirstLayer(patch_).melodic == 0) {
            Put({0x00, Status(0xB0), 0x00, 0x01});
        }
        Put({0x00, Status(0xC0), ProgramNumber(bank_, patchNumber_)});
        // Controllers 7 and 10 carry the track header's initial volume and pan bytes.
        Put({0x00, Status(0xB0), 0x07, volume});
        Put({0x00, Status(0xB0), 0x0A, pan});
    }

    void ConvertEvents() {
        // The body is empty on purpose. ConvertEvent returns true only after writing the
        // end-of-track meta event; a stream that runs out first fails in Peek.
        while (!ConvertEvent()) {
        }
    }

    // Only the first length_ bytes of the buffer hold events.
    std::span<const uint8_t> Output() const { return std::span(buffer_).first(length_); }

private:
    uint8_t Status(uint8_t kind) const { return static_cast<uint8_t>(kind | channel_); }

    void Put(std::initializer_list<uint8_t> bytes) {
        // The check runs before any byte is copied, so an oversized track fails the whole run and
        // the copy never runs past buffer_.
        if (length_ + bytes.size() > buffer_.size()) {
            common::Fail("Sound_ProcessSSEQ: Track %i of sequence %03d overflows the %i-byte track buffer", track_,
                      sequence_, kTrackBufferSize);
        }
        std::copy(bytes.begin(), bytes.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(length_));
        length_ += bytes.size();
    }

    uint8_t Peek() const {
        if (position_ >= events_.size()) {
            common::Fail("Sound_ProcessSSEQ: Track %i of sequence %03d ends without an end-of-track event", track_,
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
        // The delta is a MIDI variable-length quantity passed through unchanged. For example, 0x81
        // 0x00 (128 ticks) copies both bytes, while a lone 0x40 copies one.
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
        // Peek leaves the code in place so the default case can leave it unconsumed. Each known
        // case steps past it with ++position_ before reading its operands.
        const uint8_t code = Peek();
        switch (code) {
            case kCueTwo:
                ++position_;
                WriteCue(code);
                return false;
            case kProgram: {
                ++position_;
                const uint8_t program = Next();
                // The program event's second operand is read and discarded.
                Next();
                Put({Status(0xC0), ProgramNumber(bank_, program)});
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
                // Volume, pan and sustain become control changes 7, 10 and 64, each carrying its
                // one operand.
                const uint8_t controller = code == kVolume ? 0x07 : code == kPan ? 0x0A : 0x40;
                Put({Status(0xB0), controller, Next()});
                return false;
            }
            case kNoteOn: {
                ++position_;
                const uint8_t key = Next();
                const uint8_t velocity = Next();
                Put({Status(0x90), key, velocity});
                // The key is remembered so a later pitch bend can pick the layer whose key range
                // holds it.
                latestKey_ = key;
                return false;
            }
            case kNoteOff:
                ++position_;
                // A note off is sent as a note on with velocity 0, which MIDI treats as a note
                // off; only the key operand is read.
                Put({Status(0x90), Next(), 0x00});
                return false;
            case kMarker32: {
                ++position_;
                const uint8_t first = Next();
                const uint8_t second = Next();
                // A sequencer-specific meta event (FF 7F) of length 4: 00, the code itself, then
                // the two operands as read.
                Put({0xFF, 0x7F, 0x04, 0x00, kMarker32, first, second});
                return false;
            }
            case kEndOfTrack:
                ++position_;
                Put({0xFF, 0x2F, 0x00});
                return true;
            case kMarker35:
                ++position_;
                // The same meta event with length 2 and no operands.
                Put({0xFF, 0x7F, 0x02, 0x00, kMarker35});
                return false;
            default:
                return false;
        }
    }

    // A cue-point meta event naming the code.
    void WriteCue(uint8_t code) {
        char text[32];
        // For code 11 the text is "UNKNOWN EVENT: 0xb", 18 characters, which fits the one-byte
        // length of the cue-point meta event (FF 07).
        const int length = std::snprintf(text, sizeof text, "UNKNOWN EVENT: 0x%x", code);
        Put({0xFF, 0x07, static_cast<uint8_t>(length)});
        for (int i = 0; i < length; ++i) {
            Put({static_cast<uint8_t>(text[i])});
        }
    }

    // The layer of the latest note's key among the patch's layers; the first
    // layer before any note, or when no layer's key range holds the key.
    const sound::SubpatchEntry& CurrentLayer() const {
        // Layers are searched in the bank's order and the first whose inclusive key range holds
        // the key wins.
        if (latestKey_ != kNoNoteYet) {
            for (const sound::SubpatchEntry& layer : bank_.Layers(patch_)) {
                if (layer.keyLow <= latestKey_ && latestKey_ <= layer.keyHigh) {
                    return layer;
                }
            }
        }
        return bank_.FirstLayer(patch_);
    }

    // The bend parameter is little-endian, unlike every other field of the
    // block. A melodic layer's bend range is sent (registered parameter 0,
    // semitones and cents, then deselected) whenever it changes.
    void WriteBend(uint8_t low, uint8_t high) {
        const sound::SubpatchEntry& layer = CurrentLayer();
        // Because sentBendRange_ starts at 0, a melodic layer with range 0 sends nothing. Any
        // other range is sent once, and again only when a bend falls on a layer with a different
        // range.
        if (layer.melodic != 0 && layer.bendRange != sentBendRange_) {
            sentBendRange_ = layer.bendRange;
            const uint8_t control = Status(0xB0);
            // Selects registered parameter 0 through controllers 101 and 100. It then sets the
            // semitones on data entry 6 and the cents to 0 on 38. Finally it deselects with 127 on
            // both controllers.
            Put({control, 0x65, 0x00, 0x00, control, 0x64, 0x00, 0x00, control, 0x06, layer.bendRange, 0x00,
                 control, 0x26, 0x00, 0x00, control, 0x65, 0x7F, 0x00, control, 0x64, 0x7F, 0x00});
        }
        // The two bytes form a signed 16-bit value, clamped to 14 bits and offset to 0..16383.
        // 0x0000 gives 8192 (bytes 00 40), 0x2000 clamps to 8191 and gives 16383 (7F 7F), and
        // 0xE000 (-8192) gives 0 (00 00).
        const int value = std::clamp<int>(static_cast<int16_t>(low | high << 8), -8192, 8191) + 8192;
        Put({Status(0xE0), static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>(value >> 7)});
    }

    const sound::Sn64Bank& bank_;
    std::span<const uint8_t> events_;
    // The track's MIDI events; a track that would not fit is refused.
    std::array<uint8_t, kTrackBufferSize> buffer_{};
    size_t position_ = 0;
    size_t length_ = 0;
    int sequence_;
    int track_;
    uint8_t channel_;
    uint16_t patchNumber_;
    const sound::PatchEntry& patch_;
    // Stays kNoNoteYet until the first note-on, so earlier bends use the first layer.
    int latestKey_ = kNoNoteYet;
    uint8_t sentBendRange_ = 0;
};


[[noreturn]] void TrackOutsideImage(int track, int sequence) {
    common::Fail("Sound_ProcessSSEQ: Track %i of sequence %03d lies outside the ROM image", track, sequence);
}

// Converts track `track` of sequence `sequence`, whose header starts at
// `at`; returns where the next track starts.
int64_t ConvertTrack(sound::SoundImage& image, const sound::Sn64Bank& bank, int sequence, int track, int64_t at,
                     MidiSequence& midi) {
    // The header's bounds are checked before any field is rewritten in place.
    if (!image.Contains(at, kTrackHeaderSize)) {
        TrackOutsideImage(track, sequence);
    }
    // These 16-bit fields are turned to host order in place before any is read, so hasExtra at 14
    // is ready for the next line; the order within the list has no effect.
    for (int64_t field : {0, 2, 10, 12, 18, 14}) {
        image.ToHost16(at + field);
    }
    const bool hasExtra = image.Host16(at + 14) != 0;
    // The header is 20 bytes, or 24 when hasExtra is non-zero, and the events start right after
    // it.
    const int64_t headerSize = kTrackHeaderSize + (hasExtra ? kExtraSize : 0);
    if (hasExtra) {
        if (!image.Contains(at, headerSize)) {
            TrackOutsideImage(track, sequence);
        }
        image.ToHost32(at + kTrackHeaderSize);
    }
    // tracks was resized to the record's track count, so in a sequence of two or more tracks every
    // track must carry flag bit 8; a one-track sequence is not checked.
    if (midi.tracks.size() >= 2 && (image.Host16(at) & kMultiTrackFlag) == 0) {
        common::Fail("Sound_ProcessSSEQ: bad track %i offset [entry %03d]\n", track, sequence);
    }
    const uint16_t patchNumber = image.Host16(at + 2);
    if (patchNumber >= bank.patches.size()) {
        common::Fail("Sound_ProcessSSEQ: Track %i of sequence %03d plays patch %i, the bank has %zu", track, sequence,
                  patchNumber, bank.patches.size());
    }
    const uint16_t tempo = image.Host16(at + 10);
    if (track == 0 && tempo == 0) {
        common::Fail("Sound_ProcessSSEQ: Track 0 of sequence %03d has tempo 0", sequence);
    }
    const int64_t eventLength = image.Host16(at + 18);
    if (!image.Contains(at + headerSize, eventLength)) {
        TrackOutsideImage(track, sequence);
    }
    // Every track writes its division into header bytes 12–13, so the last track's value is the
    // one kept.
    common::WriteBe16(midi.header.data() + 12, image.Host16(at + 12));

    const uint8_t* header = image.At(at);
    TrackConverter converter(bank, std::span<const uint8_t>(image.At(at + headerSize), static_cast<size_t>(eventLength)),
                             sequence, track, patchNumber);
    // Volume and pan are single bytes at 6 and 7 and need no conversion; only track 0 passes a
    // tempo.
    converter.WriteOpening(track == 0 ? std::optional<uint16_t>(tempo) : std::nullopt, header[6], header[7]);
    converter.ConvertEvents();

    const std::span<const uint8_t> output = converter.Output();
    MidiTrack& converted = midi.tracks[static_cast<size_t>(track)];
    converted.data.assign(output.begin(), output.end());
    // The extra 8 bytes count the chunk tag and length that MidiFile writes ahead of each track.
    midi.totalSize += static_cast<int32_t>(output.size()) + 8;
    // The next track's header starts right after this track's event bytes.
    return at + headerSize + eventLength;
}

MidiSequence StartSequence(uint16_t trackCount) {
    MidiSequence midi;
    std::memcpy(midi.header.data(), "MThd", 4);
    common::WriteBe32(midi.header.data() + 4, 6);
    common::WriteBe16(midi.header.data() + 8, 1);
    common::WriteBe16(midi.header.data() + 10, trackCount);
    // The count starts at 14 for the header chunk. The division bytes stay 0 until a track writes
    // them, so a sequence with no tracks keeps 0.
    midi.totalSize = 14;
    midi.tracks.resize(trackCount);
    return midi;
}

int32_t ConvertHeader(sound::SoundImage& image, int64_t block) {
    if (!image.Contains(block, kHeaderSize)) {
        common::Fail("Sound_ProcessSSEQ: Header lies outside the ROM image");
    }
    // Fields at 24, 12 and 4 are rewritten in place; their order has no effect.
    for (int64_t field : {24, 12, 4}) {
        image.ToHost32(block + field);
    }
    const auto count = static_cast<int32_t>(image.Host32(block + 12));
    if (count < 1) {
        // The count is signed, so zero or a negative value means no sequences rather than a
        // failure.
        return 0;  // no sequence record: no music lumps
    }
    if (count > kMaxSequences) {
        common::Fail("Sound_ProcessSSEQ: %i sequences, more than the %i music lump names", count, kMaxSequences);
    }
    // The product is widened to 64 bits; with at most 117 records the check covers at most 1872
    // bytes.
    if (!image.Contains(block + kHeaderSize, int64_t{count} * kEntrySize)) {
        common::Fail("Sound_ProcessSSEQ: Sequence table lies outside the ROM image");
    }
    return count;
}

}  // namespace

uint32_t SequenceBlock::Span() const {
    const uint32_t t = static_cast<uint32_t>(lastSequenceSize) + tableSize + lastSequenceOffset;
    // Rounds t up to a multiple of 16 in unsigned arithmetic and adds the header. For t = 100, (0
    // - 100) % 16 = 12, giving 112 + 32 = 144; a t already a multiple of 16 gets nothing added.
    return t + ((0u - t) % 16u) + 32u;
}

Sequences ConvertSequences(sound::SoundImage& image, const sound::Sn64Bank& bank, common::Log& log) {
    log.Progress("Processing SSEQ Tracks...");
    const std::optional<int64_t> found = sound::FindTaggedBlock(image, "SSEQ");
    if (!found) {
        common::Fail("Sound_ProcessSSEQ: Invalid SSEQ id!");
    }
    const int64_t block = *found;
    const int32_t count = ConvertHeader(image, block);
    Sequences result;
    SequenceBlock& info = result.block;
    info.start = block;
    info.tableSize = image.Host32(block + 24);
    result.sequences.reserve(static_cast<size_t>(count));

    // Sequence data starts after the header and the table. Each record's tracks begin sequenceSize
    // bytes after the previous record's start, whatever the previous tracks actually used.
    int64_t position = block + kHeaderSize + info.tableSize;
    for (int32_t t = 0; t < count; ++t) {
        log.Progress("Converting track %03d", t);
        const int64_t entry = block + kHeaderSize + int64_t{t} * kEntrySize;
        // Record fields at 0, 4 and 8 are turned to host order in place; ConvertHeader has already
        // proven the table lies inside the image.
        image.ToHost32(entry + 4);
        image.ToHost16(entry);
        image.ToHost32(entry + 8);
        const uint16_t trackCount = image.Host16(entry);
        if (trackCount > kMaxTracks) {
            common::Fail("Sound_ProcessSSEQ: Sequence %03d has %i tracks, more than %i", t, trackCount, kMaxTracks);
        }
        MidiSequence& midi = result.sequences.emplace_back(StartSequence(trackCount));
        int64_t at = position;
        for (int track = 0; track < trackCount; ++track) {
            at = ConvertTrack(image, bank, t, track, at, midi);
        }
        // These are overwritten on every pass, so afterwards they hold the last record's size and
        // offset, or stay 0 when there are no records.
        info.lastSequenceSize = static_cast<int32_t>(image.Host32(entry + 4));
        info.lastSequenceOffset = image.Host32(entry + 8);
        position += info.lastSequenceSize;
    }
    return result;
}

}  // namespace music
