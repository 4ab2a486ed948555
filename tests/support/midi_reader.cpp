/*
 * Checks a Standard MIDI File byte by byte and returns its header fields and each track's events,
 * throwing std::runtime_error at the first departure from the layout. ReadMidi walks the chunks in
 * order. For each MTrk chunk it makes a Cursor bounded by that chunk's end, so no event can read
 * into the next chunk. ReadEvent then pulls one event at a time through that cursor until the
 * chunk is used up.
 */
#include "support/midi_reader.h"

#include <stdexcept>
#include <string>

namespace {

// Reads forward over bytes_ from begin up to end; bytes_ is a reference, so the Bytes passed in
// must outlive the cursor.
class Cursor {
public:
    Cursor(const Bytes& bytes, size_t begin, size_t end) : bytes_(bytes), at_(begin), end_(end) {}

    bool done() const { return at_ == end_; }
    uint8_t Byte() {
        if (at_ >= end_) {
            throw std::runtime_error("MIDI data runs past its chunk");
        }
        return bytes_[at_++];
    }
    // A big-endian base-128 number: seven bits from each byte, with bit 7 set on every byte but
    // the last. For example, 0x81 0x00 gives 1 << 7 | 0 = 128.
    uint32_t Number() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) {
                return value;
            }
        }
        throw std::runtime_error("variable-length number longer than 4 bytes");
    }

private:
    const Bytes& bytes_;
    size_t at_;
    size_t end_;
};

// Program change (C0) and channel pressure (D0) carry one data byte; every other status is read
// with two.
size_t DataBytesOf(uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0: return 1;
        default: return 2;
    }
}

MidiEvent ReadEvent(Cursor& in) {
    MidiEvent event;
    event.delta = in.Number();
    const uint8_t status = in.Byte();
    if (status < 0x80) {
        throw std::runtime_error("data byte where a status byte belongs");
    }
    event.bytes.push_back(status);
    // Meta events (FF, type, length, data) and sysex events (F0 or F7, length, data) are copied
    // with their length in front of the data rather than checked byte by byte.
    if (status == 0xFF || status == 0xF0 || status == 0xF7) {
        if (status == 0xFF) {
            event.bytes.push_back(in.Byte());
        }
        const uint32_t length = in.Number();
        event.bytes.push_back(static_cast<uint8_t>(length));
        for (uint32_t i = 0; i < length; ++i) {
            event.bytes.push_back(in.Byte());
        }
        return event;
    }
    for (size_t i = 0; i < DataBytesOf(status); ++i) {
        const uint8_t data = in.Byte();
        if (data >= 0x80) {
            throw std::runtime_error("data byte with bit 7 set");
        }
        event.bytes.push_back(data);
    }
    return event;
}

}  // namespace

MidiFile ReadMidi(const Bytes& file) {
    // The header chunk is 14 bytes: "MThd", a length of 6, then the format, track count and
    // division as big-endian 16-bit values at offsets 8, 10 and 12.
    if (file.size() < 14 || std::string(file.begin(), file.begin() + 4) != "MThd" || GetBe32(file, 4) != 6) {
        throw std::runtime_error("no MThd header chunk of length 6");
    }
    MidiFile midi;
    midi.format = GetBe16(file, 8);
    const uint16_t trackCount = GetBe16(file, 10);
    midi.division = GetBe16(file, 12);
    size_t at = 14;
    for (uint16_t t = 0; t < trackCount; ++t) {
        if (at + 8 > file.size() || std::string(file.begin() + at, file.begin() + at + 4) != "MTrk") {
            throw std::runtime_error("missing MTrk chunk " + std::to_string(t));
        }
        // A chunk's 8-byte head is its tag and its big-endian length, so its events end at at + 8
        // + length.
        const size_t end = at + 8 + GetBe32(file, at + 4);
        if (end > file.size()) {
            throw std::runtime_error("MTrk chunk runs past the file");
        }
        Cursor in(file, at + 8, end);
        std::vector<MidiEvent>& events = midi.tracks.emplace_back();
        while (!in.done()) {
            // The check runs before each further read, so an end-of-track event followed by
            // anything at all throws; it can only stand last.
            if (!events.empty() && events.back().bytes == Bytes{0xFF, 0x2F, 0x00}) {
                throw std::runtime_error("events after the end of track");
            }
            events.push_back(ReadEvent(in));
        }
        if (events.empty() || events.back().bytes != Bytes{0xFF, 0x2F, 0x00}) {
            throw std::runtime_error("track does not end with its end-of-track event");
        }
        at = end;
    }
    // The header's track count must account for the whole file, with nothing left over.
    if (at != file.size()) {
        throw std::runtime_error("bytes after the last track chunk");
    }
    return midi;
}
