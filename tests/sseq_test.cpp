// SSEQ tracks to MIDI events: the opening events, the event table, pitch
// bends with their range controllers, program and bank numbering, channels,
// the music lump names, and the orderly refusal of malformed sequence blocks.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "music/midi_lumps.h"
#include "music/sseq.h"
#include "sound/sn64_bank.h"
#include "support/in_process.h"
#include "support/sound_builder.h"
#include "support/sound_stage.h"

namespace {

using fixture::EventStream;
using fixture::Sequence;
using fixture::SequenceTrack;
using fixture::SoundBlock;
namespace code = fixture::sseq;

// The bank and the sequences of a sound-only image.
struct Converted {
    // Parsed first, because the conversion looks up each track's patch, its layers' key ranges and
    // bend ranges, and the first drum patch in it.
    sound::Sn64Bank bank;
    // One MIDI sequence per sequence record, in block order; an empty record still gives an entry,
    // with no tracks.
    std::vector<music::MidiSequence> sequences;

    // The .at calls throw std::out_of_range for a sequence or track that was not converted, so a
    // miscounted expectation fails the test instead of reading outside the vectors.
    Bytes TrackBytes(size_t sequence, size_t track) const { return sequences.at(sequence).tracks.at(track).data; }
};

// The refusal tests for blocks that reach outside the image pass 0 as tail; every other test keeps
// the default of 64.
Converted ConvertBytes(const Bytes& block, size_t tail = 64) {
    sound::SoundImage image = SoundImageOf(block, 64, tail);
    // One quiet log serves both stages, so a conversion that succeeds prints nothing into the test
    // output.
    QuietLog quiet;
    Converted converted;
    converted.bank = sound::ParseBank(image, quiet.log());
    // Only the sequences of the conversion's result are kept; the malformed-block tests rely on
    // this call ending the run with a fatal message.
    converted.sequences = music::ConvertSequences(image, converted.bank, quiet.log()).sequences;
    return converted;
}

Converted Convert(const SoundBlock& block) {
    return ConvertBytes(block.Build().bytes);
}

// The default bank (patch 0 melodic with layers for keys 0-59, bend range
// 2, and 60-127, bend range 12; patch 2 the first drum kit) with sequences.
SoundBlock WithSequences(std::vector<Sequence> sequences) {
    // The default bank is kept whole; only its sequence table is replaced.
    SoundBlock block = fixture::DefaultSoundBlock();
    block.sequences = std::move(sequences);
    return block;
}

// Volume 0x64 (100) and pan 0x40 (64) reappear in every track's opening events as the controllers
// b0 07 64 and b0 0a 40, channel nibble aside.
SequenceTrack Track(uint16_t patch, const EventStream& events) {
    SequenceTrack track;
    track.patchNumber = patch;
    track.volume = 0x64;
    track.pan = 0x40;
    track.events = events.bytes();
    return track;
}

// A delta of 0 and the end code: the track converts to its opening events and the end-of-track
// meta event only.
const EventStream kEndNow = EventStream().Event(0, {code::kEnd});

TEST(SseqTracks, OpeningEventsOfFirstAndLaterTracksAndOfDrumKits) {
    Sequence sequence{{Track(0, kEndNow), Track(2, kEndNow), Track(3, kEndNow)}};
    sequence.tracks[0].tempo = 120;
    // The refusal test below rejects tempo 0 on a first track; this later track's tempo 0 is
    // accepted because it is never read.
    sequence.tracks[1].tempo = 0;  // only the first track's tempo is read
    const Converted converted = Convert(WithSequences({sequence}));
    // Tempo 120: 500000 microseconds per quarter note.
    EXPECT_EQ(ToHex(converted.TrackBytes(0, 0)), ToHex(FromHex("00 ff5103 07a120  00 c000  00 b00764  00 b00a40  00 ff2f00")));
    // The 22 bytes are tempo meta 7, program 3, volume 4, pan 4 and end of track 4; the later
    // tracks drop the tempo (19 bytes) and the third also drops the bank select (15).
    EXPECT_EQ(converted.TrackBytes(0, 0).size(), 22u);
    // Patch 2 is the first drum kit: bank select 1 and program 0.
    EXPECT_EQ(ToHex(converted.TrackBytes(0, 1)), ToHex(FromHex("00 b10001  00 c100  00 b10764  00 b10a40  00 ff2f00")));
    // Patch 3 comes after the first drum patch: program 1, without bank select.
    EXPECT_EQ(ToHex(converted.TrackBytes(0, 2)), ToHex(FromHex("00 c201  00 b20764  00 b20a40  00 ff2f00")));
    const music::MidiSequence& midi = converted.sequences[0];
    // Format 1, three tracks and a division of 0x60, that is 96 ticks per quarter note.
    EXPECT_EQ(ToHex(Bytes(midi.header.begin(), midi.header.end())), ToHex(FromHex("4d546864 00000006 0001 0003 0060")));
    // A 14-byte header plus each track's events and the 8 bytes of its chunk tag and length.
    EXPECT_EQ(midi.totalSize, 14 + (22 + 8) + (19 + 8) + (15 + 8));
}

TEST(SseqTracks, TempoBytesAreSixtyMillionDividedByTheTempo) {
    const std::pair<uint16_t, const char*> cases[] = {
        {120, "07a120"}, {60, "0f4240"}, {65535, "000393"}, {4, "e4e1c0"},
        // Below 4 beats per minute the quotient needs 4 bytes; the slowest
        // tempo 3 bytes can say is written instead.
        {3, "ffffff"}, {1, "ffffff"}};
    for (const auto& [tempo, bytes] : cases) {
        Sequence sequence{{Track(0, kEndNow)}};
        sequence.tracks[0].tempo = tempo;
        const Converted converted = Convert(WithSequences({sequence}));
        // The first 18 hex digits are nine bytes: delta, ff 51 03, three tempo bytes, the next
        // delta and the program status, so the tempo is checked together with what follows it.
        EXPECT_EQ(ToHex(converted.TrackBytes(0, 0)).substr(0, 18), ToHex(FromHex(std::string("00ff5103") + bytes + "00c0")))
            << tempo;
    }
}

TEST(SseqTracks, TrackNineAndLaterSkipChannelNine) {
    Sequence sequence;
    for (int t = 0; t < 15; ++t) {
        sequence.tracks.push_back(Track(0, kEndNow));
    }
    const Converted converted = Convert(WithSequences({sequence}));
    // Byte 1 is the program change status right after a delta of 0; track 9 takes channel 10
    // (0xCA), so tracks 9 to 14 land on channels 10 to 15 and 15 tracks fill every channel but 9.
    const std::pair<size_t, uint8_t> cases[] = {{1, 0xC1}, {8, 0xC8}, {9, 0xCA}, {14, 0xCF}};
    for (const auto& [track, status] : cases) {
        EXPECT_EQ(converted.TrackBytes(0, track).at(1), status) << track;
    }
}

// Each event code with its delta time, on track 0 (channel 0) of patch 0,
// after the 18 bytes of opening events.
TEST(SseqTracks, EveryEventCodeBecomesItsMidiBytes) {
    struct Case {
        EventStream events;
        const char* midi;
    };
    // Delta 300 is 2 x 128 + 44, written as the variable-length bytes 82 2c; a note off becomes a
    // note on with velocity 0, and a program change to patch 2 or 3 sends no bank select here.
    const Case cases[] = {
        {EventStream().Event(5, {code::kCueTwo}), "05 ff0712 554e4b4e4f574e204556454e543a20307832"},
        {EventStream().Event(0, {code::kCueEleven, 9}), "00 ff0712 554e4b4e4f574e204556454e543a20307862"},
        {EventStream().Event(0, {code::kCueFifteen, 9}), "00 ff0712 554e4b4e4f574e204556454e543a20307866"},
        {EventStream().Event(0, {code::kProgram, 1, 77}), "00 c001"},
        {EventStream().Event(0, {code::kProgram, 3, 0}), "00 c001"},
        {EventStream().Event(0, {code::kProgram, 2, 0}), "00 c000"},
        {EventStream().Event(0, {code::kVolume, 90}), "00 b0075a"},
        {EventStream().Event(0, {code::kPan, 10}), "00 b00a0a"},
        {EventStream().Event(0, {code::kSustain, 127}), "00 b0407f"},
        {EventStream().Event(300, {code::kNoteOn, 60, 99}), "822c 903c63"},
        {EventStream().Event(0, {code::kNoteOff, 61}), "00 903d00"},
        {EventStream().Event(0, {code::kMarker32, 4, 5}), "00 ff7f04 00200405"},
        {EventStream().Event(0, {code::kMarker35}), "00 ff7f02 0023"},
        // A delta time of several bytes is copied unchanged.
        {EventStream().Event(0x4000, {code::kMarker35}), "818000 ff7f02 0023"},
        // A code outside the table is not consumed: it is read again as the
        // first byte of the next delta time, so two delta times follow.
        {EventStream().Event(3, {5}).Event(0, {code::kMarker35}), "03 05 00 ff7f02 0023"},
        {EventStream().Event(3, {0x85, 0x01, code::kMarker35}), "03 8501 ff7f02 0023"},
    };
    for (const Case& c : cases) {
        Bytes events = c.events.bytes();
        // A delta of 0 and the end code close every case's events, so the tail of each converted
        // track is always the 4 bytes 00 ff 2f 00.
        events.push_back(0);
        events.push_back(code::kEnd);
        Sequence sequence{{Track(0, kEndNow)}};
        sequence.tracks[0].events = events;
        const Converted converted = Convert(WithSequences({sequence}));
        const Bytes track = converted.TrackBytes(0, 0);
        // Track 0's 18 opening bytes are tempo 7, program 3, volume 4 and pan 4; cutting them and
        // the last 4 leaves only the case's own events.
        EXPECT_EQ(ToHex(Bytes(track.begin() + 18, track.end() - 4)), ToHex(FromHex(c.midi))) << c.midi;
    }
}

// Bend values are little-endian, clamped to -8192 .. 8191 and offset by 8192.
TEST(SseqTracks, BendValuesAreClampedAndSplitIntoSevenBitHalves) {
    const std::pair<Bytes, const char*> cases[] = {
        {{0x00, 0x00}, "00 e00040"}, {{0x00, 0x20}, "00 e07f7f"}, {{0xFF, 0x1F}, "00 e07f7f"},
        {{0x00, 0xE0}, "00 e00000"}, {{0x00, 0x80}, "00 e00000"}, {{0x01, 0x00}, "00 e00140"},
        {{0xFF, 0xFF}, "00 e07f3f"}, {{0x00, 0x10}, "00 e00060"},
    };
    for (const auto& [parameters, midi] : cases) {
        // Patch 2 is a drum kit, so no range controllers come before the bend, whatever the layer.
        Sequence sequence{{Track(2, EventStream().Event(0, {code::kBend, parameters[0], parameters[1]}).Event(0, {code::kEnd}))}};
        const Converted converted = Convert(WithSequences({sequence}));
        const Bytes track = converted.TrackBytes(0, 0);
        // The drum kit's track: 22 opening bytes, never range controllers.
        EXPECT_EQ(ToHex(Bytes(track.begin() + 22, track.end() - 4)), ToHex(FromHex(midi))) << midi;
    }
}

TEST(SseqTracks, BendRangeIsSentWhenTheLayerOfTheLatestNoteChangesIt) {
    // The range is kept per track: a bend sends the RPN 0 controllers only when the latest note's
    // layer has a range other than the last one sent, and before any note the first layer counts.
    const EventStream events = EventStream()
                                   .Event(7, {code::kBend, 0, 0})       // first layer, range 2
                                   .Event(0, {code::kBend, 0, 0})       // the same range: not again
                                   .Event(0, {code::kNoteOn, 70, 100})  // keys 60 and up: range 12
                                   .Event(0, {code::kNoteOff, 70})      // does not change the key
                                   .Event(2, {code::kBend, 0, 0})
                                   .Event(0, {code::kNoteOn, 40, 100})  // back to range 2
                                   .Event(0, {code::kBend, 0, 0})
                                   .Event(0, {code::kEnd});
    const Converted converted = Convert(WithSequences({{{Track(0, events)}}}));
    const Bytes track = converted.TrackBytes(0, 0);
    // Each range change is RPN 0 selected (65 00, 64 00), data entry with the range in semitones
    // and 0 cents, then RPN reset to 7f 7f so later data entries change nothing.
    const char* expected =
        "07 b06500 00 b06400 00 b00602 00 b02600 00 b0657f 00 b0647f 00 e00040"
        "00 e00040"
        "00 90 4664 00 904600"
        "02 b06500 00 b06400 00 b0060c 00 b02600 00 b0657f 00 b0647f 00 e00040"
        "00 90 2864"
        "00 b06500 00 b06400 00 b00602 00 b02600 00 b0657f 00 b0647f 00 e00040";
    EXPECT_EQ(ToHex(Bytes(track.begin() + 18, track.end() - 4)), ToHex(FromHex(expected)));
}

// The layer of a note is the first of the patch's own layers whose key range
// holds the key, both ends included; a key that no layer holds falls back to
// the first layer, and the next patch's layers are not the patch's own.
TEST(SseqTracks, TheLayerOfTheLatestNoteIsFoundByItsKeyRangeWithBothEndsIncluded) {
    const auto layer = [](uint8_t keyLow, uint8_t keyHigh, uint8_t bendRange) {
        return fixture::BankSubpatch{.keyLow = keyLow, .keyHigh = keyHigh, .bendRange = bendRange};
    };
    // Patch 0: ranges 3, 5, 7 and 9 over keys 0-39, 40-59, 60 and 61-126,
    // none for 127; patch 1, right behind it, covers key 127 with range 11.
    SoundBlock block = fixture::DefaultBlockWithPatches(
        {{layer(0, 39, 3), layer(40, 59, 5), layer(60, 60, 7), layer(61, 126, 9)}, {layer(127, 127, 11)}});
    // Pairs of key and expected bend range; 127 gets 3, the first layer's range, not patch 1's 11.
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 3},  {39, 3},  {40, 5},  {59, 5},
                                                 {60, 7}, {61, 9}, {126, 9}, {127, 3}};
    for (const auto& [key, range] : cases) {
        block.sequences = {{{Track(0, EventStream()
                                          .Event(0, {code::kNoteOn, key, 100})
                                          .Event(0, {code::kBend, 0, 0})
                                          .Event(0, {code::kEnd}))}}};
        const Converted converted = Convert(block);
        const Bytes track = converted.TrackBytes(0, 0);
        // The note on is written before the controllers, since the bend that follows it is what
        // triggers them.
        Bytes expected = {0x00, 0x90, key, 0x64};
        const Bytes controllers =
            FromHex("00 b06500 00 b06400 00 b006" + ToHex(Bytes{range}) + " 00 b02600 00 b0657f 00 b0647f 00 e00040");
        expected.insert(expected.end(), controllers.begin(), controllers.end());
        EXPECT_EQ(ToHex(Bytes(track.begin() + 18, track.end() - 4)), ToHex(expected)) << int{key};
    }
}

TEST(SseqTracks, ALayerWithBendRangeZeroNeverSendsTheRange) {
    SoundBlock block = WithSequences({{{Track(1, EventStream().Event(0, {code::kBend, 0, 0}).Event(0, {code::kEnd}))}}});
    // The layer patch 1 uses in the default bank; with range 0 only the bend itself, centred at e0
    // 00 40, is written.
    block.bank.subpatches[2].bendRange = 0;
    const Converted converted = Convert(block);
    const Bytes track = converted.TrackBytes(0, 0);
    EXPECT_EQ(ToHex(Bytes(track.begin() + 18, track.end() - 4)), ToHex(FromHex("00 e00040")));
}

// With firstDrumPatch 40, patches below it keep their number and the rest
// count from 0 again.
TEST(SseqTracks, ProgramNumbersCountDrumKitsFromZero) {
    SoundBlock block = fixture::DefaultSoundBlock();
    // 43 patches, so patch numbers reach past 39 and program numbers past 0x27 are tested.
    block.bank.patches.assign(43, fixture::BankPatch{1, 0});
    for (uint16_t p = 40; p < 43; ++p) {
        block.bank.patches[p] = {1, 3};  // the kick drum layer
    }
    // Patch 39 keeps program 0x27; patch 42 is the third drum kit, program 2 in bank 1. Channel 1,
    // because each case plays on the second track.
    const std::pair<uint16_t, const char*> cases[] = {{39, "00 c127"}, {0, "00 c100"}, {40, "00 b10001 00 c100"},
                                                      {42, "00 b10001 00 c102"}};
    for (const auto& [patch, opening] : cases) {
        block.sequences = {{{Track(0, kEndNow), Track(patch, kEndNow)}}};
        const Converted converted = Convert(block);
        // Derived from the bank, not set directly: the first of the patches switched to the kick
        // drum layer.
        EXPECT_EQ(converted.bank.firstDrumPatch, 40);
        const Bytes track = converted.TrackBytes(0, 1);
        const Bytes expected = FromHex(opening);
        EXPECT_EQ(ToHex(Bytes(track.begin(), track.begin() + static_cast<std::ptrdiff_t>(expected.size()))),
                  ToHex(expected))
            << patch;
    }
}

TEST(SseqTracks, SequencesFollowEachOtherBySizeAndTrackHeadersMayCarryAnExtraWord) {
    Sequence first{{Track(0, kEndNow), Track(1, EventStream().Event(1, {code::kMarker35}).Event(0, {code::kEnd}))}};
    // The word is skipped: the events of this track still convert, as the last 10 bytes show.
    first.tracks[1].extra = 0xCAFEF00D;
    first.tracks[1].division = 480;
    Sequence empty;
    Sequence single{{Track(1, EventStream().Event(2, {code::kMarker35}).Event(0, {code::kEnd}))}};
    single.tracks[0].flags = 0;  // a one-track sequence is accepted whatever its flags
    const Converted converted = Convert(WithSequences({first, empty, single}));
    ASSERT_EQ(converted.sequences.size(), 3u);
    const Bytes withExtra = converted.TrackBytes(0, 1);
    // Delta 1, the 5-byte marker ff 7f 02 00 23, then the end of track with its delta: 10 bytes.
    EXPECT_EQ(ToHex(Bytes(withExtra.end() - 10, withExtra.end())), ToHex(FromHex("01 ff7f020023 00ff2f00")));
    EXPECT_EQ(converted.sequences[0].header[12] << 8 | converted.sequences[0].header[13], 480);  // the last track's division
    EXPECT_EQ(converted.sequences[1].tracks.size(), 0u);
    // An empty sequence is the 14-byte header alone, and the low byte of its division is 0.
    EXPECT_EQ(converted.sequences[1].totalSize, 14);
    EXPECT_EQ(converted.sequences[1].header[13], 0);
    // The third sequence is found behind the empty one, so a record of no tracks still advances by
    // its size.
    const Bytes afterEmpty = converted.TrackBytes(2, 0);
    EXPECT_EQ(ToHex(Bytes(afterEmpty.end() - 10, afterEmpty.end())), ToHex(FromHex("02 ff7f020023 00ff2f00")));
}

// A block may hold as many sequences as there are music lump names: 117,
// named NOSOUND, then 92 sound effects, then 24 pieces of music.
TEST(SseqTracks, ABlockOf117SequencesConvertsWholeAndEachHasItsLumpName) {
    SoundBlock block = fixture::DefaultSoundBlock();
    // 117 copies of the default's first sequence, the largest count accepted; one more is refused
    // below.
    block.sequences.resize(music::kMaxSequences, block.sequences[0]);
    EXPECT_EQ(Convert(block).sequences.size(), 117u);

    const std::string names =
        "NOSOUND SNDPUNCH SNDSPAWN SNDEXPLD SNDIMPCT SNDPSTOL SNDSHTGN SNDPLSMA SNDBFG SNDSAWUP SNDSWIDL SNDSAW1 "
        "SNDSAW2 SNDMISLE SNDBFGXP SNDPSTRT SNDPSTOP SNDDORUP SNDDORDN SNDSCMOV SNDSWCH1 SNDSWCH2 SNDITEM SNDSGCK "
        "SNDOOF1 SNDTELPT SNDOOF2 SNDSHT2F SNDLOAD1 SNDLOAD2 SNDPPAIN SNDPLDIE SNDSLOP SNDZSIT1 SNDZSIT2 SNDZSIT3 "
        "SNDZDIE1 SNDZDIE2 SNDZDIE3 SNDZACT SNDPAIN1 SNDPAIN2 SNDDBACT SNDSCRCH SNDISIT1 SNDISIT2 SNDIDIE1 SNDIDIE2 "
        "SNDIACT SNDSGSIT SNDSGATK SNDSGDIE SNDB1SIT SNDB1DIE SNDHDSIT SNDHDDIE SNDSKATK SNDB2SIT SNDB2DIE SNDPESIT "
        "SNDPEPN SNDPEDIE SNDBSSIT SNDBSDIE SNDBSLFT SNDBSSMP SNDFTATK SNDFTSIT SNDFTHIT SNDFTDIE SNDBDMSL SNDRVACT "
        "SNDTRACR SNDDART SNDRVHIT SNDCYSIT SNDCYDTH SNDCYHOF SNDMETAL SNDDOR2U SNDDOR2D SNDPWRUP SNDLASER SNDBUZZ "
        "SNDTHNDR SNDLNING SNDQUAKE SNDDRTHT SNDRCACT SNDRCATK SNDRCDIE SNDRCPN SNDRCSIT MUSAMB01 MUSAMB02 MUSAMB03 "
        "MUSAMB04 MUSAMB05 MUSAMB06 MUSAMB07 MUSAMB08 MUSAMB09 MUSAMB10 MUSAMB11 MUSAMB12 MUSAMB13 MUSAMB14 MUSAMB15 "
        "MUSAMB16 MUSAMB17 MUSAMB18 MUSAMB19 MUSAMB20 MUSFINAL MUSDONE MUSINTRO MUSTITLE";
    std::vector<std::string> expected;
    std::istringstream words(names);
    // Whitespace splits the list into one name per index, from 0 up.
    for (std::string name; words >> name;) {
        expected.push_back(name);
    }
    ASSERT_EQ(expected.size(), 117u);
    std::vector<std::string> actual;
    for (size_t index = 0; index < expected.size(); ++index) {
        actual.emplace_back(music::MusicLumpName(index));
    }
    EXPECT_EQ(actual, expected);
}

// A label for the failure output, a change to the default block, and the exact fatal text
// expected.
struct BadSequence {
    const char* what;
    std::function<void(SoundBlock&)> spoil;
    std::string message;
};

TEST(SseqTracks, MalformedSequenceBlocksAreRefused) {
    const BadSequence cases[] = {
        {"a later track without the multi-track flag",
         [](SoundBlock& b) { b.sequences[2].tracks[1].flags = 0x00FF; },
         "Sound_ProcessSSEQ: bad track 1 offset [entry 002]\n"},
        {"every flag but the multi-track flag", [](SoundBlock& b) { b.sequences[2].tracks[2].flags = 0xFEFF; },
         "Sound_ProcessSSEQ: bad track 2 offset [entry 002]\n"},
        {"two tracks, the first without the multi-track flag",
         [](SoundBlock& b) {
             b.sequences[1].tracks.push_back(b.sequences[1].tracks[0]);
             // A two-track sequence needs the flag on every track, the first included; only a
             // one-track sequence does without it.
             b.sequences[1].tracks[0].flags = 0;
         },
         "Sound_ProcessSSEQ: bad track 0 offset [entry 001]\n"},
        {"two tracks, the second without the multi-track flag",
         [](SoundBlock& b) {
             b.sequences[1].tracks.push_back(b.sequences[1].tracks[0]);
             b.sequences[1].tracks[1].flags = 0;
         },
         "Sound_ProcessSSEQ: bad track 1 offset [entry 001]\n"},
        {"118 sequences", [](SoundBlock& b) { b.sequences.resize(118, b.sequences[0]); },
         "Sound_ProcessSSEQ: 118 sequences, more than the 117 music lump names"},
        {"16 tracks", [](SoundBlock& b) { b.sequences[1].tracks.resize(16, b.sequences[1].tracks[0]); },
         "Sound_ProcessSSEQ: Sequence 001 has 16 tracks, more than 15"},
        {"tempo 0 on a first track", [](SoundBlock& b) { b.sequences[1].tracks[0].tempo = 0; },
         "Sound_ProcessSSEQ: Track 0 of sequence 001 has tempo 0"},
        {"a patch the bank does not have", [](SoundBlock& b) { b.sequences[2].tracks[2].patchNumber = 4; },
         "Sound_ProcessSSEQ: Track 2 of sequence 002 plays patch 4, the bank has 4"},
        {"no end event", [](SoundBlock& b) { b.sequences[1].tracks[0].events.pop_back(); },
         "Sound_ProcessSSEQ: Track 0 of sequence 001 ends without an end-of-track event"},
        {"a delta time that runs off the events",
         [](SoundBlock& b) { b.sequences[0].tracks[0].events = {0x80, 0x80}; },
         "Sound_ProcessSSEQ: Track 0 of sequence 000 ends without an end-of-track event"},
        {"parameters that run off the events",
         [](SoundBlock& b) { b.sequences[0].tracks[0].events = {0x00, code::kNoteOn, 60}; },
         "Sound_ProcessSSEQ: Track 0 of sequence 000 ends without an end-of-track event"},
        {"an unknown code at the very end",
         [](SoundBlock& b) { b.sequences[0].tracks[0].events = {0x00, 0x05}; },
         "Sound_ProcessSSEQ: Track 0 of sequence 000 ends without an end-of-track event"},
        {"a track that overflows the track buffer",
         [](SoundBlock& b) {
             EventStream events;
             // Each volume event converts to 4 bytes (delta 00 and b0 07 01), so 8200 of them make
             // 32800 bytes, more than the 32768 the buffer holds.
             for (int i = 0; i < 8200; ++i) {
                 events.Event(0, {code::kVolume, 1});
             }
             b.sequences[1].tracks[0].events = events.Event(0, {code::kEnd}).bytes();
         },
         "Sound_ProcessSSEQ: Track 0 of sequence 001 overflows the 32768-byte track buffer"},
    };
    for (const BadSequence& c : cases) {
        SoundBlock block = fixture::DefaultSoundBlock();
        c.spoil(block);
        // Each case starts from a fresh default block, so one spoiled field never leaks into the
        // next case.
        EXPECT_EQ(FatalMessageOf([&] { Convert(block); }), c.message) << c.what;
    }
}

TEST(SseqTracks, ABlockReachingOutsideTheImageIsRefused) {
    struct Case {
        const char* what;
        std::function<void(fixture::BuiltSound&)> spoil;
        std::string message;
    };
    // Header fields are big-endian; this writes v most significant byte first at the given offset.
    const auto setBe32 = [](Bytes& bytes, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        }
    };
    const Case cases[] = {
        {"no tag", [](fixture::BuiltSound& b) { b.bytes[b.layout.sequenceBlock] = 'X'; },
         "Sound_ProcessSSEQ: Invalid SSEQ id!"},
        {"a tag followed by a non-zero byte", [](fixture::BuiltSound& b) { b.bytes[b.layout.sequenceBlock + 4] = 1; },
         "Sound_ProcessSSEQ: Invalid SSEQ id!"},
        {"a header cut by the image end",
         [](fixture::BuiltSound& b) { b.bytes.resize(b.layout.sequenceBlock + 20); },
         "Sound_ProcessSSEQ: Header lies outside the ROM image"},
        {"a sequence table past the image",
         [&](fixture::BuiltSound& b) { setBe32(b.bytes, b.layout.sequenceBlock + 12, 100); },
         "Sound_ProcessSSEQ: Sequence table lies outside the ROM image"},
        {"a table size past the image",
         [&](fixture::BuiltSound& b) { setBe32(b.bytes, b.layout.sequenceBlock + 24, 0x7FFFFF00); },
         "Sound_ProcessSSEQ: Track 0 of sequence 000 lies outside the ROM image"},
        {"a sequence size that leads back before the image",
         [&](fixture::BuiltSound& b) { setBe32(b.bytes, b.layout.sequenceBlock + 32 + 4, 0x80000000); },
         "Sound_ProcessSSEQ: Track 0 of sequence 001 lies outside the ROM image"},
        {"event bytes past the image",
         [](fixture::BuiltSound& b) {
             // Bytes 18 and 19 of the sequence data set to 0xFFFF, so the event bytes claimed
             // reach past the image end.
             b.bytes[b.layout.sequenceData + 18] = 0xFF;
             b.bytes[b.layout.sequenceData + 19] = 0xFF;
         },
         "Sound_ProcessSSEQ: Track 0 of sequence 000 lies outside the ROM image"},
    };
    for (const Case& c : cases) {
        fixture::BuiltSound built = fixture::DefaultSoundBlock().Build();
        c.spoil(built);
        // Tail 0: nothing follows the block in the image, so every reach past the block is also
        // past the image.
        EXPECT_EQ(FatalMessageOf([&] { ConvertBytes(built.bytes, 0); }), c.message) << c.what;
    }
}

}  // namespace
